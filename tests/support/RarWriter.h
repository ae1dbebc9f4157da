#pragma once

// Writes small RAR archives for tests: every member stored (method m0, no compression), no
// encryption unless a RAR 5 member asks for it, one volume (a member may still say that it began
// in an earlier one) unless RAR 4 volumes are asked for. Sizes and
// checksums are right unless a member says otherwise, so the RAR library extracts them; the
// names are whatever the test gives, hostile ones included.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every field but the name has a default, so that a test names only what it needs.
struct RarMember {
  std::wstring name;             // any UTF-16 text, backslash as separator, stored as given
  std::string data = {};         // the file's contents, under 4 GiB; ignored for a folder unless
                                 // dataInFolder
  bool folder = false;           // a folder entry
  std::wstring streamName = {};  // when not empty: an NTFS stream ("STM") header follows the
                                 // member, under this name as given (the library wants it to
                                 // begin with ':')
  std::string streamData = {};   // ... holding these bytes
  bool splitBefore = false;      // marked as continued from a previous volume, which is not there
  std::wstring symlinkTo = {};   // when not empty: a Unix symbolic link to this target instead
                                 // of a file (host Unix); RAR 4 stores the target as its data,
                                 // RAR 5 in the header, marked as a folder's with `folder`
  std::wstring hardLinkTo = {};  // RAR 5 only, when not empty: a hard link to the member of this
                                 // name instead of a file (no data)...
  int linkType = 4;              // ... or a link of this redirection type, unless it is 4 (hard)
  uint32_t attributes = 0x20;    // a file's Windows attributes (FILE_ATTRIBUTE_ARCHIVE)
  bool dataCrc = true;           // RAR 5 only: a file's header holds the CRC32 of its data
  std::optional<uint64_t> declaredSize = {};  // RAR 5 only: the unpacked size that the header
                                              // gives, when it is not the data's
  unsigned codePage = 0;         // RAR 4 only, when not 0: the name stored as bytes of this code
                                 // page ('?' for what it lacks), as an archiver of that system
                                 // stores it, and without RAR's Unicode name unless...
  bool unicodeName = false;      // ... this is set: then the Unicode name follows, coded as RAR 3
                                 // codes it, copying from the stored bytes the characters that
                                 // the bytes at the same places stand for in the code page
  enum class Break { None, After, Inside };
  Break volumeBreak = Break::None;  // MakeRar4Volumes: the volume ends after this member, or
                                    // inside its data (which then goes on in the next volume)
  bool dataInFolder = false;     // RAR 5 only: a folder's header carries `data` after it
  bool unknownSize = false;      // RAR 5 only: the header says that the size was not known when
                                 // it was packed (from a pipe)
  unsigned dictionary = 0;       // RAR 5 only, when not 0: the member is marked compressed (method
                                 // 1) with a dictionary of 128 KiB << this (14: 2 GiB, 15: 4 GiB),
                                 // its data left as given: only the dictionary is ever reached
  std::wstring password = {};    // RAR 5 only, when not empty: the data is encrypted with this
                                 // password (AES-256, with the password's check value)
  bool damaged = false;          // RAR 5 only: a byte of the data is changed after its CRC is taken
};

// The whole archive in the RAR 4 block format: signature, main header, one file header with its
// data per member (in the given order), end block. A name that is not plain ASCII is stored in
// the Unicode name form, so that the library gives it back exactly, unless its member has a
// code page. (With volume breaks, the first volume of MakeRar4Volumes.)
std::string MakeRar4(const std::vector<RarMember>& members);

// The same as a set of RAR 4 volumes, split where the members say (one archive when none does),
// each volume in its own string, the first first; to be saved as NAME.part1.rar, NAME.part2.rar
// and so on. A solid archive marks each member after the first as continuing the one before.
std::vector<std::string> MakeRar4Volumes(const std::vector<RarMember>& members, bool solid);

// The same in the RAR 5 format, names in UTF-8 with '/' as the stored separator.
std::string MakeRar5(const std::vector<RarMember>& members);

// The same as a solid RAR 5 archive: each member after the first marked as continuing the one
// before.
std::string MakeSolidRar5(const std::vector<RarMember>& members);

// `archive`, made by MakeRar4, with its main header marking it as the first volume of a set.
std::string AsVolume4(std::string archive);

// `bytes` without the last `count`, as an archive cut short.
std::string WithoutLast(const std::string& bytes, size_t count);
