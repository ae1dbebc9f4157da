// velk_bench: makes the benchmark's archives and times extractions under Wine, each mode in a
// process of its own so that the peak working set belongs to one run. scripts/bench drives it.
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <minizip/zip.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/resource.h"
#include "common/Text.h"
#include "extract/zip/ZipFile.h"
#include "run/Log.h"
#include "run/Paths.h"
#include "tests/support/DialogHost.h"

namespace {

// The block size of ExtractZip, so that the plain loop makes the same calls.
constexpr int kBlockBytes = 4096;
constexpr size_t kChunkBytes = 1 << 20;
constexpr int kFilesPerFolder = 200;
// The member names are ASCII, which every code page of the dialog reads alike.
constexpr UINT kCodePage = 932;
constexpr int kCodePageRow = 0;

uint64_t Random(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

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

// One large file that makes up the total, then small files of 256 B to 8 KiB, 200 to a folder.
std::vector<Member> Layout(uint64_t totalBytes, int smallFiles) {
  std::vector<Member> members(1);
  uint64_t state = 0xB1E55ED;
  uint64_t smallBytes = 0;
  for (int i = 0; i < smallFiles; ++i) {
    char name[64];
    snprintf(name, sizeof name, "small/%03d/%05d.txt", i / kFilesPerFolder, i);
    const uint64_t size = 256 + Random(state) % 8192;
    members.push_back({name, size, uint32_t(i + 1)});
    smallBytes += size;
  }
  members[0] = {"large.txt", totalBytes > smallBytes ? totalBytes - smallBytes : 0, 0};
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
int MakeZipArchive(const wchar_t* path, uint64_t totalBytes, int smallFiles) {
  zipFile zip = zipOpen64(Narrow(path, CP_ACP).c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return 1;
  std::vector<char> chunk(kChunkBytes);
  bool ok = true;
  for (const Member& member : Layout(totalBytes, smallFiles)) ok = ok && AddToZip(zip, member, chunk);
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  return ok ? 0 : 1;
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
int MakeTree(const wchar_t* folder, uint64_t totalBytes, int smallFiles) {
  std::vector<char> chunk(kChunkBytes);
  for (const Member& member : Layout(totalBytes, smallFiles)) {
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

// What the run left in `destination`, with its time and the process's peak working set.
// A negative `lines` means the run keeps no log.
void Report(const wchar_t* mode, const wchar_t* destination, double seconds, int lines) {
  std::wstring folder(destination);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  TreeSize size;
  AddTree(folder, size);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  printf("mode=%s bytes=%llu files=%d seconds=%.3f mbps=%.1f peak_mib=%.1f", Narrow(mode, CP_UTF8).c_str(),
         static_cast<unsigned long long>(size.bytes), size.files, seconds, double(size.bytes) / seconds / 1e6,
         double(memory.PeakWorkingSetSize) / (1 << 20));
  if (lines >= 0) printf(" lines=%d", lines);
  printf("\n");
}

// Extract on the main dialog, created hidden, as a click on the button would start it. The
// dialog is the tests' host, which answers message boxes: a run that shows one has not
// extracted the archive.
int RunVelk(const wchar_t* mode, const wchar_t* archive, const wchar_t* destination) {
  std::vector<std::wstring> boxes;
  double seconds;
  int lines;
  {
    DialogHost host;
    host.SetText(IDC_ARCHIVE_PATH, archive);
    host.SetText(IDC_DEST_PATH, destination);
    host.SelectCodePage(kCodePageRow);
    const Stopwatch watch;
    host.Extract();
    seconds = watch.Seconds();
    boxes = host.TakeBoxes();
    lines = int(host.Lines().size());
  }
  for (const std::wstring& box : boxes) printf("message box: %s\n", Narrow(box, CP_UTF8).c_str());
  Report(mode, destination, seconds, lines);
  return boxes.empty() ? 0 : 1;
}

std::wstring JoinPath(const wchar_t* destination, const wchar_t* name) {
  std::wstring path(destination);
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + name;
}

bool CopyCurrent(unzFile zip, const wchar_t* path) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  ScopedFile file(_wfopen(path, L"wb"));
  char block[kBlockBytes];
  int read = file ? 1 : -1;
  while (read > 0) {
    read = unzReadCurrentFile(zip, block, kBlockBytes);
    if (read > 0 && fwrite(block, 1, size_t(read), file.get()) != size_t(read)) read = -1;
  }
  return unzCloseCurrentFile(zip) == UNZ_OK && read == 0;
}

// The least that extracting this archive takes: inflate and write, with no pump, no log and
// no name checks; a member's folders are made only when its folder differs from the last one.
bool ExtractPlain(const wchar_t* archive, const wchar_t* destination) {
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
    const std::wstring parent = path.substr(0, path.find_last_of(L"\\/") + 1);
    if (parent != folder) {
      CreateDirectoryChain(parent.c_str());
      folder = parent;
    }
    if (path.back() != L'/' && !CopyCurrent(zip.get(), path.c_str())) return false;
  }
  return result == UNZ_END_OF_LIST_OF_FILE;
}

int RunPlain(const wchar_t* mode, const wchar_t* archive, const wchar_t* destination) {
  const Stopwatch watch;
  const bool ok = ExtractPlain(archive, destination);
  const double seconds = watch.Seconds();
  if (!ok) printf("the plain loop failed\n");
  Report(mode, destination, seconds, -1);
  return ok ? 0 : 1;
}

uint64_t Mebibytes(const wchar_t* text) { return uint64_t(_wtoi64(text)) << 20; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (argc == 5 && mode == L"make-zip") return MakeZipArchive(argv[2], Mebibytes(argv[3]), _wtoi(argv[4]));
  if (argc == 5 && mode == L"make-tree") return MakeTree(argv[2], Mebibytes(argv[3]), _wtoi(argv[4]));
  if (argc == 4 && (mode == L"zip-velk" || mode == L"lzh-velk")) return RunVelk(argv[1], argv[2], argv[3]);
  if (argc == 4 && mode == L"zip-plain") return RunPlain(argv[1], argv[2], argv[3]);
  fputs("usage: velk_bench make-zip ARCHIVE MIB SMALL-FILES | make-tree FOLDER MIB SMALL-FILES\n"
        "       velk_bench zip-velk|zip-plain|lzh-velk ARCHIVE DEST\n",
        stderr);
  return 2;
}
