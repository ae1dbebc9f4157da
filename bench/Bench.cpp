// velk_bench: makes the benchmark's archives and times extractions under Wine, each mode in a
// process of its own so that the peak working set belongs to one run. scripts/bench drives it.
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <lhasa/lhasa.h>
#include <minizip/zip.h>
#include <psapi.h>
#include <unrar/dll.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "app/PathChars.h"
#include "app/resource.h"
#include "bench/Random.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "extract/zip/ZipFile.h"
#include "run/Log.h"
#include "tests/support/AlzMaker.h"
#include "tests/support/DialogHost.h"

namespace {

// The plain ZIP loop's block when none is given: of 4 KiB, 64 KiB, 256 KiB and 1 MiB, the
// fastest on the one-member archive and within the noise of the fastest on the many-member
// one, at about 1 ms a block (1 MiB takes 5 ms).
constexpr size_t kZipBlockKib = 256;
// lhasa decodes a quarter as fast as inflate, so the LZH loop's block is a quarter of that, as
// UNLHA32.DLL decodes.
constexpr size_t kLzhBlockKib = 64;
constexpr size_t kChunkBytes = 1 << 20;
// lhasa's input, read from the archive a block at a time.
constexpr size_t kLhaInputBytes = 64 * 1024;
// The member names are ASCII, which every code page of the dialog reads alike.
constexpr UINT kCodePage = 932;
constexpr int kCodePageRow = 0;

std::string Narrow(const std::wstring& text, UINT codePage) {
  const int length = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(std::max(length, 1)), '\0');
  WideCharToMultiByte(codePage, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

// A made-up vocabulary of 4096 words of one to four syllables.
const std::vector<std::string>& Vocabulary() {
  static const std::vector<std::string> words = [] {
    static const char* const syllables[] = {"ka", "to", "ri", "en", "sa", "mo", "lu", "ne",
                                            "shi", "va", "po", "de", "yi", "gra", "ul", "om"};
    std::vector<std::string> list;
    uint64_t state = 0x5EED;
    for (int i = 0; i < 4096; ++i) {
      const uint64_t r = Random(state);
      std::string word;
      for (uint64_t n = 1 + r % 4, bits = r >> 8; n > 0; --n, bits >>= 4) word += syllables[bits % 16];
      list.push_back(word);
    }
    return list;
  }();
  return words;
}

// Text-like data: words of the vocabulary, common ones far more often than rare ones, in
// lines of about 72 characters. Deflate keeps about a third of it, and inflate does real work.
class TextSource {
 public:
  explicit TextSource(uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ (uint64_t(seed) << 20 | 1)) {}

  void Fill(char* out, size_t size) {
    const std::vector<std::string>& words = Vocabulary();
    size_t done = 0;
    while (done < size) {
      const uint64_t r = Random(state_);
      // The product of two even picks favours the first words, as word counts in text do.
      const std::string& word = words[((r & 0xFFF) * ((r >> 12) & 0xFFF)) >> 12];
      char token[32];
      size_t length = word.size();
      memcpy(token, word.data(), length);
      column_ += int(length) + 1;
      const bool lineEnds = column_ > 72;
      token[length++] = lineEnds ? '\n' : ' ';
      if (lineEnds) column_ = 0;
      const size_t count = std::min(size - done, length);
      memcpy(out + done, token, count);
      done += count;
    }
  }

 private:
  uint64_t state_;
  int column_ = 0;
};

struct Member {
  std::string name;
  uint64_t size;
  uint32_t seed;
};

// Small files of 256 B to 8 KiB, `perFolder` to a folder (all in one folder when 0), and, when
// the total is not 0, one large file first that makes up the rest of it.
std::vector<Member> Layout(uint64_t totalBytes, int smallFiles, int perFolder) {
  std::vector<Member> members;
  uint64_t state = 0xB1E55ED;
  uint64_t smallBytes = 0;
  for (int i = 0; i < smallFiles; ++i) {
    char name[64];
    if (perFolder > 0) {
      snprintf(name, sizeof name, "small/%03d/%05d.txt", i / perFolder, i);
    } else {
      snprintf(name, sizeof name, "flat/%05d.txt", i);
    }
    const uint64_t size = 256 + Random(state) % 8192;
    members.push_back({name, size, uint32_t(i + 1)});
    smallBytes += size;
  }
  if (totalBytes > 0) {
    members.insert(members.begin(), {"large.txt", totalBytes > smallBytes ? totalBytes - smallBytes : 0, 0});
  }
  return members;
}

// Calls `write` with the member's data, a chunk at a time; false as soon as it fails.
template <typename Write>
bool ForEachChunk(const Member& member, std::vector<char>& chunk, Write write) {
  TextSource text(member.seed);
  for (uint64_t left = member.size; left > 0;) {
    const size_t count = size_t(std::min<uint64_t>(left, chunk.size()));
    text.Fill(chunk.data(), count);
    if (!write(chunk.data(), count)) return false;
    left -= count;
  }
  return true;
}

bool AddToZip(zipFile zip, const Member& member, std::vector<char>& chunk) {
  zip_fileinfo info = {};
  info.tmz_date = {0, 0, 12, 1, 0, 2024};
  if (zipOpenNewFileInZip64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
    return false;
  }
  const bool written = ForEachChunk(member, chunk, [zip](const char* data, size_t count) {
    return zipWriteInFileInZip(zip, data, unsigned(count)) == ZIP_OK;
  });
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// minizip's writer takes a narrow path; the benchmark's folders are ASCII.
int MakeZipArchive(const wchar_t* path, uint64_t totalBytes, int smallFiles, int perFolder) {
  zipFile zip = zipOpen64(Narrow(path, CP_ACP).c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return 1;
  std::vector<char> chunk(kChunkBytes);
  bool ok = true;
  for (const Member& member : Layout(totalBytes, smallFiles, perFolder)) ok = ok && AddToZip(zip, member, chunk);
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  return ok ? 0 : 1;
}

// The same members in an ALZ archive, deflated, their names with backslashes as ALZ stores them.
int MakeAlzArchive(const wchar_t* path, uint64_t totalBytes, int smallFiles, int perFolder) {
  AlzFileWriter alz(path);
  std::vector<char> chunk(kChunkBytes);
  for (const Member& member : Layout(totalBytes, smallFiles, perFolder)) {
    std::string name = member.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    alz.Begin(name, (44u << 25) | (1u << 21) | (1u << 16) | (12u << 11));
    ForEachChunk(member, chunk, [&alz](const char* data, size_t count) {
      alz.Write(data, count);
      return alz.ok();
    });
    alz.End();
  }
  return alz.Close() ? 0 : 1;
}

bool WriteToFile(const std::wstring& path, const Member& member, std::vector<char>& chunk) {
  CreateDirectoryChain(path.c_str());
  ScopedFile file(_wfopen(path.c_str(), L"wb"));
  if (!file) return false;
  const bool written = ForEachChunk(member, chunk, [&file](const char* data, size_t count) {
    return fwrite(data, 1, count, file.get()) == count;
  });
  return fclose(file.release()) == 0 && written;
}

// The same members as files, for an archiver to pack.
int MakeTree(const wchar_t* folder, uint64_t totalBytes, int smallFiles, int perFolder) {
  std::vector<char> chunk(kChunkBytes);
  for (const Member& member : Layout(totalBytes, smallFiles, perFolder)) {
    const std::wstring path = std::wstring(folder) + L"\\" + std::wstring(member.name.begin(), member.name.end());
    if (!WriteToFile(path, member, chunk)) return 1;
  }
  return 0;
}

class Stopwatch {
 public:
  Stopwatch() { QueryPerformanceCounter(&start_); }
  double Seconds() const {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - start_.QuadPart) / double(frequency.QuadPart);
  }

 private:
  LARGE_INTEGER start_;
};

struct TreeSize {
  uint64_t bytes = 0;
  int files = 0;
};

void AddTree(const std::wstring& folder, TreeSize& size) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      AddTree(folder + L"\\" + found.cFileName, size);
    } else {
      size.bytes += uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
      ++size.files;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// What the log took in during a run: its lines, the bytes of their texts with their
// terminators, and the time since the run's start when its last line was logged.
struct LogSeen {
  const Stopwatch* watch = nullptr;
  int lines = 0;
  uint64_t textBytes = 0;
  double finishedAt = -1;
};
LogSeen seen;

// Takes the place of the test host's observer, which would keep a copy of every line.
void CountLine(void*, const wchar_t* line) {
  ++seen.lines;
  seen.textBytes += (wcslen(line) + 1) * sizeof(wchar_t);
  if (wcscmp(line, L"\uC885\uB8CC") == 0) seen.finishedAt = seen.watch->Seconds();
}

// What the run left in `destination`, with its time and the process's peak working set, and
// with `seen` and the longest time without a pump (`gapMs`) when the run was VELK's.
void Report(const wchar_t* mode, const wchar_t* destination, double seconds, const LogSeen* log, double gapMs = -1) {
  std::wstring folder(destination);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  TreeSize size;
  AddTree(folder, size);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  printf("mode=%s bytes=%llu files=%d seconds=%.3f peak_kib=%llu", Narrow(mode, CP_UTF8).c_str(),
         static_cast<unsigned long long>(size.bytes), size.files, seconds,
         static_cast<unsigned long long>(memory.PeakWorkingSetSize >> 10));
  if (log != nullptr) {
    printf(" lines=%d text_bytes=%llu", log->lines, static_cast<unsigned long long>(log->textBytes));
  }
  if (gapMs >= 0) printf(" gap_ms=%.1f", gapMs);
  printf("\n");
}

void DispatchWaiting() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Extract on the main dialog, timed from the click to the run's last line "종료". Hidden, the
// dialog is created and never shown, and the click is sent. Shown, the dialog is on the screen
// with its message loop running, as a user has it, and the click is a BM_CLICK through the
// queue. The dialog is the tests' host, which answers message boxes: a run that shows one has
// not extracted the archive.
int RunVelk(const wchar_t* mode, const wchar_t* archive, const wchar_t* destination, bool shown) {
  std::vector<std::wstring> boxes;
  double seconds;
  double gapMs;
  {
    DialogHost host;
    SetLogLineObserver(host.item(IDC_LOG_LIST), CountLine, nullptr);
    host.SetText(IDC_ARCHIVE_PATH, archive);
    host.SetText(IDC_DEST_PATH, destination);
    host.SelectCodePage(kCodePageRow);
    if (shown) {
      ShowWindow(host.dialog(), SW_SHOW);
      UpdateWindow(host.dialog());
      // The window is mapped and exposed on the X server meanwhile.
      for (int i = 0; i < 10; ++i, Sleep(20)) DispatchWaiting();
    }
    const Stopwatch watch;
    seen.watch = &watch;
    if (shown) {
      PostMessageW(host.item(IDC_EXTRACT), BM_CLICK, 0, 0);
      MSG message;
      while (seen.finishedAt < 0 && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(host.dialog(), &message)) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
      }
    } else {
      host.Extract();
    }
    seconds = seen.finishedAt >= 0 ? seen.finishedAt : watch.Seconds();
    gapMs = host.state().run.pumpGap.longestMs();
    boxes = host.TakeBoxes();
  }
  for (const std::wstring& box : boxes) printf("message box: %s\n", Narrow(box, CP_UTF8).c_str());
  Report(mode, destination, seconds, &seen, gapMs);
  return boxes.empty() ? 0 : 1;
}

// A log of `count` lines like a ZIP run's, appended to the hidden dialog's log as a run
// appends them, for what a line costs in memory.
int FillLog(int count) {
  {
    DialogHost host;
    SetLogLineObserver(host.item(IDC_LOG_LIST), CountLine, nullptr);
    const Stopwatch watch;
    seen.watch = &watch;
    HWND list = host.item(IDC_LOG_LIST);
    host.SetBusy(true);
    for (int i = 0; i < count; ++i) LogLine(list, L"small/%03d/%05d.txt,%ubytes", i / 200, i, 256u + unsigned(i) % 8192);
    host.SetBusy(false);
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  printf("mode=log-lines peak_kib=%llu lines=%d text_bytes=%llu\n",
         static_cast<unsigned long long>(memory.PeakWorkingSetSize >> 10), seen.lines,
         static_cast<unsigned long long>(seen.textBytes));
  return 0;
}

std::wstring JoinPath(const wchar_t* destination, const wchar_t* name) {
  std::wstring path(destination);
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + name;
}

// How long each block of a plain loop takes from the decoder's call to its write, in steps of
// a microsecond up to 20 ms, for the dialog's latency: VELK pumps it between two blocks.
class BlockTimes {
 public:
  void Add(double seconds) {
    const double micros = seconds * 1e6;
    ++buckets_[size_t(std::min(micros, double(buckets_.size() - 1)))];
    ++count_;
    longest_ = std::max(longest_, micros);
  }
  // The time within which `share` of the blocks took, in microseconds; -1 with no block.
  int Within(double share) const {
    if (count_ == 0) return -1;
    uint64_t seen = 0;
    for (size_t i = 0; i < buckets_.size(); ++i) {
      seen += buckets_[i];
      if (double(seen) >= share * double(count_)) return int(i);
    }
    return int(buckets_.size() - 1);
  }
  double longest() const { return longest_; }

 private:
  std::array<uint32_t, 20000> buckets_ = {};
  uint64_t count_ = 0;
  double longest_ = 0;
};

// One plain loop's block and what its blocks took.
struct Blocks {
  std::vector<char> data;
  BlockTimes times;
};

bool CopyCurrent(unzFile zip, const wchar_t* path, Blocks& blocks) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  ScopedFile file(_wfopen(path, L"wb"));
  int read = file ? 1 : -1;
  while (read > 0) {
    const Stopwatch watch;
    read = unzReadCurrentFile(zip, blocks.data.data(), unsigned(blocks.data.size()));
    if (read > 0 && fwrite(blocks.data.data(), 1, size_t(read), file.get()) != size_t(read)) read = -1;
    if (read > 0) blocks.times.Add(watch.Seconds());
  }
  const bool closed = file && fclose(file.release()) == 0;
  return unzCloseCurrentFile(zip) == UNZ_OK && read == 0 && closed;
}

// Makes the folder of `path` (the text up to its last separator) unless it is `folder`, the
// one made last, as a plain extraction loop would.
void MakeFolderOf(const std::wstring& path, std::wstring& folder) {
  const std::wstring parent = path.substr(0, path.find_last_of(L"\\/") + 1);
  if (parent == folder) return;
  CreateDirectoryChain(parent.c_str());
  folder = parent;
}

// The least that extracting this archive takes: inflate and write, with no pump, no log and
// no name checks.
bool ExtractPlainZip(const wchar_t* archive, const wchar_t* destination, Blocks& blocks) {
  ScopedZip zip(OpenZip(archive));
  if (!zip) return false;
  std::wstring folder;
  int result = unzGoToFirstFile(zip.get());
  for (; result == UNZ_OK; result = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    char stored[kPathChars];
    wchar_t name[kPathChars];
    if (unzGetCurrentFileInfo64(zip.get(), &info, stored, sizeof stored, nullptr, 0, nullptr, 0) != UNZ_OK ||
        MultiByteToWideChar(kCodePage, 0, stored, -1, name, kPathChars) == 0) {
      return false;
    }
    const std::wstring path = JoinPath(destination, name);
    MakeFolderOf(path, folder);
    if (!IsSeparator(path.back()) && !CopyCurrent(zip.get(), path.c_str(), blocks)) return false;
  }
  return result == UNZ_END_OF_LIST_OF_FILE;
}

struct LhaReaderFreer {
  void operator()(LHAReader* reader) const { lha_reader_free(reader); }
};
struct LhaStreamFreer {
  void operator()(LHAInputStream* stream) const { lha_input_stream_free(stream); }
};

// The archive as lhasa's input, read a block at a time: its decoders ask for one to four bytes
// at a time, which through a C stream's locking would cost more than the decoding itself, as
// UNLHA32.DLL's reader avoids too.
class BlockInput {
 public:
  explicit BlockInput(HANDLE file) : file_(file), block_(kLhaInputBytes) {}

  static int Read(void* self, void* buffer, size_t length) {
    return static_cast<BlockInput*>(self)->Take(static_cast<char*>(buffer), length);
  }
  static constexpr LHAInputStreamType kType = {Read, nullptr, nullptr};

 private:
  int Take(char* out, size_t length) {
    size_t done = 0;
    while (done < length) {
      if (position_ == filled_) {
        DWORD read = 0;
        if (!ReadFile(file_, block_.data(), DWORD(block_.size()), &read, nullptr)) return -1;
        if (read == 0) break;
        filled_ = read;
        position_ = 0;
      }
      const size_t count = std::min(length - done, filled_ - position_);
      memcpy(out + done, block_.data() + position_, count);
      position_ += count;
      done += count;
    }
    return int(done);
  }

  HANDLE file_;
  std::vector<char> block_;
  size_t position_ = 0;
  size_t filled_ = 0;
};

bool CopyLhaMember(LHAReader* reader, const wchar_t* path, Blocks& blocks) {
  ScopedFile file(_wfopen(path, L"wb"));
  if (!file) return false;
  for (;;) {
    const Stopwatch watch;
    const size_t read = lha_reader_read(reader, blocks.data.data(), blocks.data.size());
    if (read == 0) break;
    if (fwrite(blocks.data.data(), 1, read, file.get()) != read) return false;
    blocks.times.Add(watch.Seconds());
  }
  return fclose(file.release()) == 0;
}

// The same for LZH with lhasa's reader and decoders, as UNLHA32.DLL uses them.
bool ExtractPlainLzh(const wchar_t* archive, const wchar_t* destination, Blocks& blocks) {
  ScopedFileHandle file(CreateFileW(archive, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  BlockInput input(file.get());
  Scoped<LHAInputStream*, LhaStreamFreer> stream(lha_input_stream_new(&BlockInput::kType, &input));
  if (!stream) return false;
  Scoped<LHAReader*, LhaReaderFreer> reader(lha_reader_new(stream.get()));
  if (!reader) return false;
  lha_reader_set_dir_policy(reader.get(), LHA_READER_DIR_PLAIN);
  std::wstring folder;
  while (LHAFileHeader* header = lha_reader_next_file(reader.get())) {
    const std::string stored = std::string(header->path ? header->path : "") + (header->filename ? header->filename : "");
    wchar_t name[kPathChars];
    if (MultiByteToWideChar(kCodePage, 0, stored.c_str(), -1, name, kPathChars) == 0) return false;
    const std::wstring path = JoinPath(destination, name);
    MakeFolderOf(path, folder);
    const bool isFolder = strcmp(header->compress_method, LHA_COMPRESS_TYPE_DIR) == 0;
    if (!isFolder && !CopyLhaMember(reader.get(), path.c_str(), blocks)) return false;
  }
  return true;
}

struct RarCloser {
  void operator()(HANDLE archive) const { RARCloseArchive(archive); }
};

// The same for RAR with UnRAR's own loop: it makes the folders, names and writes the files
// itself, so this is the library's limit. The block is UnRAR's own.
bool ExtractPlainRar(const wchar_t* archive, const wchar_t* destination, Blocks&) {
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(archive);
  request.OpenMode = RAR_OM_EXTRACT;
  Scoped<HANDLE, RarCloser> rar(RAROpenArchiveEx(&request));
  if (request.OpenResult != 0) {
    rar.release();
    return false;
  }
  RARHeaderDataEx header = {};
  int read = 0;
  while ((read = RARReadHeaderEx(rar.get(), &header)) == 0) {
    if (RARProcessFileW(rar.get(), RAR_EXTRACT, const_cast<wchar_t*>(destination), nullptr) != 0) return false;
  }
  return read == ERAR_END_ARCHIVE;
}

using PlainLoop = bool (*)(const wchar_t*, const wchar_t*, Blocks&);

int RunPlain(const wchar_t* mode, const wchar_t* archive, const wchar_t* destination, PlainLoop extract,
             size_t blockKib) {
  Blocks blocks;
  blocks.data.resize(blockKib << 10);
  const Stopwatch watch;
  const bool ok = extract(archive, destination, blocks);
  const double seconds = watch.Seconds();
  if (!ok) printf("the plain loop failed\n");
  Report(mode, destination, seconds, nullptr);
  if (blocks.times.Within(1) >= 0) {
    printf("blocks kib=%u median_us=%d p99_us=%d longest_us=%.0f\n", unsigned(blockKib), blocks.times.Within(0.5),
           blocks.times.Within(0.99), blocks.times.longest());
  }
  return ok ? 0 : 1;
}

uint64_t Mebibytes(const wchar_t* text) { return uint64_t(_wtoi64(text)) << 20; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (argc == 6 && mode == L"make-zip") return MakeZipArchive(argv[2], Mebibytes(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
  if (argc == 6 && mode == L"make-tree") return MakeTree(argv[2], Mebibytes(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
  if (argc == 6 && mode == L"make-alz") return MakeAlzArchive(argv[2], Mebibytes(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
  const bool velk = mode == L"zip-hidden" || mode == L"lzh-hidden" || mode == L"rar-hidden" || mode == L"alz-hidden" ||
                    mode == L"zip-shown" || mode == L"lzh-shown" || mode == L"rar-shown" || mode == L"alz-shown";
  if (argc == 4 && velk) return RunVelk(argv[1], argv[2], argv[3], mode.size() > 6 && mode.substr(4) == L"shown");
  if (argc == 3 && mode == L"log-lines") return FillLog(_wtoi(argv[2]));
  const size_t blockKib = argc == 5 ? size_t(_wtoi(argv[4])) : mode == L"lzh-plain" ? kLzhBlockKib : kZipBlockKib;
  const PlainLoop plain = mode == L"zip-plain" ? ExtractPlainZip
                          : mode == L"lzh-plain" ? ExtractPlainLzh
                          : mode == L"rar-plain" ? ExtractPlainRar
                                                 : nullptr;
  if ((argc == 4 || argc == 5) && plain != nullptr && blockKib > 0) return RunPlain(argv[1], argv[2], argv[3], plain, blockKib);
  fputs("usage: velk_bench make-zip ARCHIVE MIB SMALL-FILES PER-FOLDER | make-tree FOLDER MIB SMALL-FILES PER-FOLDER\n"
        "       velk_bench make-alz ARCHIVE MIB SMALL-FILES PER-FOLDER\n"
        "       velk_bench zip-shown|zip-hidden|lzh-shown|lzh-hidden|rar-shown|rar-hidden|alz-shown|alz-hidden ARCHIVE DEST\n"
        "       velk_bench zip-plain|lzh-plain|rar-plain ARCHIVE DEST [BLOCK-KIB]\n"
        "       velk_bench log-lines COUNT\n"
        "  PER-FOLDER 0 puts every small file in one folder. BLOCK-KIB is the plain ZIP and LZH loops' block\n"
        "  (default 256 for ZIP, 64 for LZH); UnRAR writes in blocks of its own.\n",
        stderr);
  return 2;
}
