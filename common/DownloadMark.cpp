/*
 * Carries the Zone.Identifier stream from an archive to extracted files as raw bytes that are not
 * parsed. The reader turns every failure into an empty mark, and the writer replaces the whole
 * stream. For a file already closed, the last function saves its times and attributes, calls that
 * writer and puts them back.
 */
#include "common/DownloadMark.h"

#include <windows.h>

#include "common/Paths.h"
#include "common/Scoped.h"

namespace {

constexpr wchar_t kMarkStream[] = L":Zone.Identifier";
// A mark is a few lines of text; anything longer is not one.
constexpr DWORD kLongestMarkBytes = 64 * 1024;

}  // namespace

std::string ReadDownloadMark(const std::wstring& archive) {
  ScopedFileHandle stream(CreateFileW((OpenablePath(archive) + kMarkStream).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  LARGE_INTEGER size;
  if (!stream || !GetFileSizeEx(stream.get(), &size) || size.QuadPart > kLongestMarkBytes) return std::string();
  std::string mark(size_t(size.QuadPart), '\0');
  DWORD read = 0;
  if (!mark.empty() && !ReadFile(stream.get(), &mark[0], DWORD(mark.size()), &read, nullptr)) return std::string();
  mark.resize(read);
  return mark;
}

bool WriteDownloadMark(const std::wstring& path, const std::string& mark) {
  ScopedFileHandle stream(CreateFileW((path + kMarkStream).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // release() is reached only after a full write, so the result of the close counts too; on an
  // earlier failure the destructor closes the handle.
  return stream && WriteFile(stream.get(), mark.data(), DWORD(mark.size()), &written, nullptr) &&
         written == mark.size() && CloseHandle(stream.release());
}

bool MarkFinishedFile(const std::wstring& path, const std::string& mark) {
  ScopedFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  FILE_BASIC_INFO info;
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &info, sizeof info)) {
    return false;
  }
  // A read-only file's streams are read-only too, for as long as it is.
  if (info.FileAttributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO writable = {};
    const DWORD others = info.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
    // Zero would mean "leave the attributes alone", so 0x01 by itself becomes NORMAL, while 0x21
    // becomes 0x20. The zeroed times do keep the file's times.
    writable.FileAttributes = others != 0 ? others : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file.get(), FileBasicInfo, &writable, sizeof writable);
  }
  const bool marked = WriteDownloadMark(path, mark);
  // Runs even when the mark failed, so the read-only bit comes back; the stream's handle is closed
  // by now.
  SetFileInformationByHandle(file.get(), FileBasicInfo, &info, sizeof info);
  return marked;
}
