#include "guess/ArchiveNames.h"

#include <windows.h>

#include <unrar/dll.hpp>

#include <memory>

#include "extract/alz/AlzArchive.h"
#include "extract/zip/ZipFile.h"
#include "extract/zip/ZipFormat.h"
#include "unlha32/ArchiveFile.h"
#include "unlha32/LzhHeader.h"

namespace {

constexpr size_t kMostNames = 1000;
constexpr size_t kMostNameBytes = 256 * 1024;

// Takes `name` unless the limits are reached; false once they are.
bool Add(StoredName name, size_t& bytes, std::vector<StoredName>& names) {
  // Both forms count, and before the test: a total of exactly 262144 bytes still passes, one byte
  // more refuses the name. A refused name stays in the total.
  bytes += name.bytes.size() + name.utf8.size();
  if (names.size() >= kMostNames || bytes > kMostNameBytes) return false;
  names.push_back(std::move(name));
  return true;
}

bool ReadZipNames(const wchar_t* path, std::vector<StoredName>& names) {
  ScopedZip zip(OpenZip(path));
  if (!zip) return false;
  std::vector<char> name(0x10000);  // a name's and an extra field's lengths are 16-bit fields
  std::vector<unsigned char> extra(0x10000);
  size_t bytes = 0;
  for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), uLong(name.size()), extra.data(), uLong(extra.size()),
                                nullptr, 0) != UNZ_OK) {
      // An unreadable entry ends the walk, but the names before it are kept and the result is
      // still true.
      break;
    }
    if (info.flag & kUtf8NameFlag) continue;
    StoredName stored{std::string(name.data(), info.size_filename), ""};
    stored.utf8 = UnicodePathName(extra.data(), info.size_file_extra, stored.bytes.data(), stored.bytes.size());
    if (!Add(std::move(stored), bytes, names)) break;
  }
  return true;
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string utf8(size_t(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

// The listing moves on to the volumes that are there and waits for none; encrypted headers stay
// closed, as no password is asked for.
int CALLBACK OnListingRequest(UINT message, LPARAM, LPARAM, LPARAM detail) {
  if (message == UCM_CHANGEVOLUME || message == UCM_CHANGEVOLUMEW) return detail == RAR_VOL_ASK ? -1 : 1;
  return -1;
}

bool ReadRarNames(const wchar_t* path, std::vector<StoredName>& names) {
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(path);
  request.OpenMode = RAR_OM_LIST;
  request.Callback = OnListingRequest;
  // The handle of a failed open is null.
  std::unique_ptr<void, decltype(&RARCloseArchive)> rar(RAROpenArchiveEx(&request), &RARCloseArchive);
  if (rar == nullptr) return false;
  size_t bytes = 0;
  RARHeaderDataEx header = {};
  while (RARReadHeaderEx(rar.get(), &header) == ERAR_SUCCESS) {
    // RAR 5 names, in UTF-8, give no stored bytes.
    if (header.StoredNameSize > 0) {
      StoredName name{std::string(header.StoredName, header.StoredNameSize),
                      header.StoredNameUnicode ? Utf8(header.FileNameW) : ""};
      if (!Add(std::move(name), bytes, names)) break;
    }
    if (RARProcessFileW(rar.get(), RAR_SKIP, nullptr, nullptr) != ERAR_SUCCESS) break;
  }
  return true;
}

bool ReadLzhNames(const wchar_t* path, std::vector<StoredName>& names) {
  unlha32::ArchiveFile file;
  unlha32::FirstMember first;
  // The code page only decodes the names, which are not used here.
  if (!file.Open(path) || !unlha32::FindFirstMember(file, CP_ACP, first)) return false;
  uint64_t offset = first.offset;
  size_t bytes = 0;
  unlha32::Member member;
  while (unlha32::ReadMember(file, offset, CP_ACP, member) == unlha32::HeaderStatus::kMember) {
    // Advanced before the skip below, or `continue` would read the same header forever.
    offset = member.nextHeader();
    // A name the header gives in UTF-16 comes out the same under every row.
    const bool decoded = !member.nameEncodingKnown || member.statedCodePage != 0;
    if (!decoded || member.storedName.empty()) continue;
    if (!Add({member.storedName, ""}, bytes, names)) break;
  }
  return true;
}

bool ReadAlzNames(const wchar_t* path, std::vector<StoredName>& names) {
  AlzArchive archive;
  if (!archive.Open(path)) return false;
  size_t bytes = 0;
  for (size_t i = 0; i < archive.members(); ++i) {
    if (!Add({archive.Entry(i).name, ""}, bytes, names)) break;
  }
  return true;
}

}  // namespace

bool ReadArchiveNames(const wchar_t* path, std::vector<StoredName>& names) {
  names.clear();
  return ReadZipNames(path, names) || ReadRarNames(path, names) || ReadAlzNames(path, names) ||
         ReadLzhNames(path, names);
}

std::vector<std::string> NamesToGuess(const std::vector<StoredName>& names) {
  std::vector<std::string> guessed;
  for (const StoredName& name : names) {
    if (name.utf8.empty()) guessed.push_back(name.bytes);
  }
  return guessed;
}
