#pragma once

// UNLHA32.DLL: lists and extracts the members of LZH archives (header levels 0 to 3, methods
// lh0-lh7, lhx, lz4, lz5, lzs, pm0-pm2) whose names were written in a multi-byte code page.
// Every entry point uses the __stdcall convention and is exported under its plain name.
// The library shows no window: the window arguments are accepted and not used.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// Results. 0 is success; every other value names one cause.
enum UnlhaResult {
  UNLHA_OK = 0,
  // A find call reached the end of the archive: there is no further member.
  UNLHA_NO_MORE_MEMBERS = 1,
  // The archive handle is not one that UnlhaOpenArchiveW returned, or it was closed.
  UNLHA_ERROR_BAD_HANDLE = 0x8001,
  // A required pointer argument is null.
  UNLHA_ERROR_BAD_ARGUMENT = 0x8002,
  // The command is not `x -n "archive" "destination" "member"` with three non-empty values,
  // with or without the switches that UnlhaW describes.
  UNLHA_ERROR_BAD_COMMAND = 0x8003,
  // The archive file cannot be opened or read.
  UNLHA_ERROR_CANNOT_OPEN = 0x8004,
  // The file has no LZH header in its first 64 KiB.
  UNLHA_ERROR_NOT_LZH = 0x8005,
  // A member header is cut short, fails its checksum or CRC, or holds impossible lengths; the
  // members before it are still listed and extracted. The find calls end a listing with it,
  // in place of UNLHA_NO_MORE_MEMBERS, whenever the archive was found damaged: at a damaged
  // header after the first member (the members after it are lost), and at the archive's end
  // when UnlhaOpenArchiveW stepped over a damaged header to reach the first member.
  UNLHA_ERROR_DAMAGED_HEADER = 0x8006,
  // No member of the archive has the name given in the command.
  UNLHA_ERROR_MEMBER_NOT_FOUND = 0x8007,
  // The member's name, as LzhEntryInfo::name gives it, would leave the destination folder or
  // holds a control character ("..", U+0001 to U+001F), or nothing is left of it: nothing is
  // written. A leading separator, a device's name, a trailing dot or space, a ':' or one of
  // < > " | ? * do not make a name unsafe (see there).
  UNLHA_ERROR_UNSAFE_NAME = 0x8008,
  // The member is a Unix symbolic link. Links are never created; nothing is written.
  UNLHA_ERROR_SYMLINK = 0x8009,
  // The member's compression method has no decoder here (for example -lh2-, -lh3-, -lk7-).
  UNLHA_ERROR_UNSUPPORTED_METHOD = 0x800A,
  // The compressed data ends early or does not decode to the member's length. A member whose
  // packed data is used up before its declared size fails then, not after decoding the rest.
  UNLHA_ERROR_DAMAGED_DATA = 0x800B,
  // The data decoded to the member's length, but its CRC-16 differs from the header's.
  UNLHA_ERROR_CRC_MISMATCH = 0x800C,
  // A folder or the output file cannot be created under the destination.
  UNLHA_ERROR_CANNOT_CREATE = 0x800D,
  // Writing the output file failed (for example a full disk).
  UNLHA_ERROR_CANNOT_WRITE = 0x800E,
  // Reading the archive failed part-way through a member's data.
  UNLHA_ERROR_CANNOT_READ = 0x800F,
  // The member is 4 GiB or larger, more than this 32-bit library can decode.
  UNLHA_ERROR_TOO_LARGE = 0x8010,
  // UnlhaSetCP was given a code page that the system does not have.
  UNLHA_ERROR_BAD_CODE_PAGE = 0x8011,
  // Memory ran out.
  UNLHA_ERROR_OUT_OF_MEMORY = 0x8012,
  // The entry point is exported for compatibility only and does nothing.
  UNLHA_ERROR_NOT_SUPPORTED = 0x8013,
  // The progress callback of UnlhaSetProgressW asked to stop: the member was abandoned and
  // nothing of it is left (folders made on the way stay).
  UNLHA_ERROR_STOPPED = 0x8014,
};

enum UnlhaMemberKind {
  UNLHA_KIND_FILE = 0,
  UNLHA_KIND_FOLDER = 1,
  // A Unix symbolic link: listed under the link's own name, refused by UnlhaW.
  UNLHA_KIND_SYMLINK = 2,
};

// Longest member name in a record, in UTF-16 code units; longer names are cut to this length
// in the record (UnlhaW still matches the full name).
#define UNLHA_MAX_NAME 531

#pragma pack(push, 1)
// One member, as the find calls describe it. Sizes and offsets of 4 GiB or more read 0xFFFFFFFF.
struct LzhEntryInfo {
  uint32_t size;          // decoded size in bytes, as the header gives it
  uint32_t packedSize;    // compressed size in bytes
  uint32_t modifiedTime;  // seconds since 1970-01-01 UTC; 0 when the header has none
  uint16_t crc;           // CRC-16 of the decoded data, from the header
  char method[5];         // compression method, such as "-lh5-" (not zero-terminated); "-lk7-"
                          // for LHARK's own method, which it stores as "-lh7-"
  uint8_t headerLevel;    // 0 to 3
  uint8_t osType;         // the header's system byte ('M', 'U', 'A', ...), 0 when none
  uint8_t kind;           // an UnlhaMemberKind
  uint32_t headerOffset;  // where the member's header starts in the archive file
  // The name as UnlhaW writes it: decoded with the code page of UnlhaSetCP (or from the
  // header's UTF-16 name), then taken as Windows keeps it, as the Windows build of 7-Zip
  // writes it: the dots and spaces that end a part become '_' ("a." as "a_"), a part that names
  // a device gets '_' in front ("CON.txt" as "_CON.txt", also COM1-COM9, LPT1-LPT9, CONIN$ and
  // CONOUT$), and "." parts and leading separators go ("./a" and "/a" as "a"); then every ':'
  // and < > " | ? * in it turned into '_', which Windows allows in no file name (so "C:\a" is
  // written as "C_\a", a stream "a:b" as the file "a_b"). '/' or '\' between folders; a
  // folder's name ends in one of them. Zero-terminated.
  wchar_t name[UNLHA_MAX_NAME + 1];
};
#pragma pack(pop)

static_assert(offsetof(LzhEntryInfo, size) == 0, "size leads the record");
static_assert(offsetof(LzhEntryInfo, packedSize) == 4, "library fields follow the size");
static_assert(offsetof(LzhEntryInfo, headerOffset) == 22, "library fields fill 22 bytes");
static_assert(offsetof(LzhEntryInfo, name) == 26, "the name starts at byte 26");
static_assert(sizeof(LzhEntryInfo) == 1090, "records are exchanged as 1090 bytes");

// An open archive. Valid from UnlhaOpenArchiveW until UnlhaCloseArchive; one call at a time.
typedef struct UnlhaArchive* UnlhaHandle;

// Opens the LZH archive at `path` for the find calls. Leading data such as a self-extractor
// stub (up to 64 KiB) is skipped, and so are damaged headers before the first good one. Such a
// header is told from the method ids that a stub's code holds by where it lies: at the start of
// the file, or ending (by its own size fields) where the first good header starts; the listing
// then ends in UNLHA_ERROR_DAMAGED_HEADER. `mode` is accepted and not used. Returns the
// handle, or 0 when the file cannot be opened or is not an LZH archive.
UnlhaHandle WINAPI UnlhaOpenArchiveW(HWND window, const wchar_t* path, DWORD mode);

// Closes the archive. Returns UNLHA_OK, or UNLHA_ERROR_BAD_HANDLE.
int WINAPI UnlhaCloseArchive(UnlhaHandle archive);

// Fills `info` with the first member whose name (as the record gives it) matches `pattern`
// ('*' and '?', case ignored, '/' and '\' equal; "*.*", "*", an empty or null pattern match every
// member). Starts again from the first member on every call. Folder entries without a name (the archive's top folder)
// are not listed. Returns UNLHA_OK, UNLHA_NO_MORE_MEMBERS, or an error.
int WINAPI UnlhaFindFirstW(UnlhaHandle archive, const wchar_t* pattern, LzhEntryInfo* info);

// Fills `info` with the next member that matches the pattern of UnlhaFindFirstW. Returns as
// UnlhaFindFirstW. The listing ends in UNLHA_NO_MORE_MEMBERS when the archive ended cleanly
// (at its closing zero byte or the end of the file), and in UNLHA_ERROR_DAMAGED_HEADER when it
// was found damaged (see there); every later call returns the same.
int WINAPI UnlhaFindNextW(UnlhaHandle archive, LzhEntryInfo* info);

// The ANSI find calls and extraction to memory are not provided: each returns
// UNLHA_ERROR_NOT_SUPPORTED and touches none of its arguments.
int WINAPI UnlhaFindFirstA(UnlhaHandle archive, const char* pattern, void* info);
int WINAPI UnlhaFindNextA(UnlhaHandle archive, void* info);
int WINAPI UnlhaExtractMemW(HWND window, const wchar_t* command, void* buffer, DWORD size, DWORD* written);

// Sets the code page in which stored names are decoded, for the whole process, from the next
// open or command on. Until it is called, names are decoded with the system's ANSI code page.
// Returns UNLHA_OK, or UNLHA_ERROR_BAD_CODE_PAGE (and keeps the earlier one).
int WINAPI UnlhaSetCP(UINT codePage);

// Runs one command: `x -n "archive" "destination" "member"`, each value quoted or bare. Extracts
// the member of that name (the full name as the find calls report it; '/' and '\' equal; the
// last member of that name when there are several) under the destination, creating its folders
// and replacing an existing file; a folder member creates its folder and gives it the member's
// time (files written into the folder later change that time, so a caller extracting every
// member extracts the folder members once more at the end, deepest first). Two switches may come
// after `-n`, each followed by its value, in either order: `-o "name"` writes the member under
// that name (relative to the destination, taken as LzhEntryInfo::name takes a member's), in
// place of its own; `-i N` picks the N-th member of that name in the archive (from 1), in place
// of the last, and fails with UNLHA_ERROR_MEMBER_NOT_FOUND when there are fewer. So a caller can
// write two members that Windows would take as one file side by side:
// `x -n -i 2 -o "a (2).txt" "x.lzh" "C:\out" "a.txt"`. An existing file is replaced only once the
// data has decoded with the right length and
// CRC, and a failure leaves no file of the member's (folders made on the way stay). A MacLHA
// member whose data starts with a MacBinary header is written as its data fork alone (so its
// size differs from the listed one). The file gets the member's time; from a header made on
// MS-DOS or its kin (OS/2, Windows, Human68k) its read-only, hidden, system and archive
// attributes; and the archive's download mark (its Zone.Identifier stream) when the archive has
// one.
// Every path is written in the extended-length form ("\\?\"), so the destination and the
// member's name together may be as long as Windows allows (32 767 characters).
// Between commands on one archive the library keeps the archive open (shared for reading,
// writing and deleting) and its member list in memory; it closes the file after the command for
// the archive's last member, when a command names another archive, and when it is unloaded.
// Writes a short text about the result into `output` (at most `outputSize` code units with the
// terminator) when it is not null. Returns UNLHA_OK or the cause of the failure.
int WINAPI UnlhaW(HWND window, const wchar_t* command, wchar_t* output, DWORD outputSize);

// Called by UnlhaW as it writes a member, on the thread that called UnlhaW: first with 0 before
// anything of the member is made, then after every block of the member's data (at most 64 KiB
// decoded) with the bytes written to its file so far. When UnlhaW returns UNLHA_OK, the last
// call gave the size of what is on disk: a MacBinary member's data fork alone, 0 for a folder
// (a folder entry that carries data makes the folder and drops the data). Return 0 to go on,
// nonzero to stop: UnlhaW then abandons the member, deletes its partial file (a file that was
// there before stays as it was) and returns UNLHA_ERROR_STOPPED. The callback must not call
// UnlhaW. `context` is the value given to UnlhaSetProgressW.
typedef int(WINAPI* UnlhaProgressProc)(void* context, uint64_t written);

// Sets the callback that UnlhaW reports to, with the context handed to it, for the whole
// process, from the next command on; a null callback clears it. Returns UNLHA_OK.
int WINAPI UnlhaSetProgressW(UnlhaProgressProc callback, void* context);

#ifdef __cplusplus
}

// For a caller that loads the library at run time: sets `slot` to the entry point that `module`
// exports under the name of the declaration `entry`, typed as declared, so that the slot, its
// type and the name cannot disagree; true when the library has it, else the slot is null.
#define UNLHA_RESOLVE(module, entry, slot) UnlhaResolve<decltype(&entry)>(module, #entry, slot)

template <typename Entry>
inline bool UnlhaResolve(HMODULE module, const char* name, Entry& slot) {
  // GetProcAddress gives every entry point one type; a plain function type in between keeps the
  // compiler from warning about the cast to the declared one.
  slot = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return slot != nullptr;
}

// The entry points of a loaded UNLHA32.DLL, each typed as declared above: nine that every
// UNLHA32.DLL has, and UnlhaSetProgressW, which an older one lacks.
struct UnlhaEntryPoints {
  decltype(&UnlhaOpenArchiveW) open = nullptr;
  decltype(&UnlhaCloseArchive) close = nullptr;
  decltype(&UnlhaFindFirstW) findFirst = nullptr;
  decltype(&UnlhaFindNextW) findNext = nullptr;
  decltype(&UnlhaFindFirstA) findFirstA = nullptr;
  decltype(&UnlhaFindNextA) findNextA = nullptr;
  decltype(&UnlhaExtractMemW) extractMem = nullptr;
  decltype(&UnlhaSetCP) setCodePage = nullptr;
  decltype(&UnlhaW) command = nullptr;
  // Optional: null for a library without it, whose commands then run without reports and
  // cannot be stopped part-way.
  decltype(&UnlhaSetProgressW) setProgress = nullptr;

  // Looks the optional entry points up in `module`; those it lacks stay null.
  void ResolveOptional(HMODULE module) { UNLHA_RESOLVE(module, UnlhaSetProgressW, setProgress); }

  // Looks every entry point up in `module`, the optional ones too (ResolveOptional); true when
  // it has the nine that are required, whatever it lacks of the others. The ones it lacks stay
  // null.
  bool Resolve(HMODULE module) {
    ResolveOptional(module);
    bool all = UNLHA_RESOLVE(module, UnlhaOpenArchiveW, open);
    all = UNLHA_RESOLVE(module, UnlhaCloseArchive, close) && all;
    all = UNLHA_RESOLVE(module, UnlhaFindFirstW, findFirst) && all;
    all = UNLHA_RESOLVE(module, UnlhaFindNextW, findNext) && all;
    all = UNLHA_RESOLVE(module, UnlhaFindFirstA, findFirstA) && all;
    all = UNLHA_RESOLVE(module, UnlhaFindNextA, findNextA) && all;
    all = UNLHA_RESOLVE(module, UnlhaExtractMemW, extractMem) && all;
    all = UNLHA_RESOLVE(module, UnlhaSetCP, setCodePage) && all;
    return UNLHA_RESOLVE(module, UnlhaW, command) && all;
  }
};
#endif
