// velk_campaign: a hostile-input campaign over the three extractors. It mutates real and made
// archives, runs each extractor alone on every mutant into a fresh folder, and holds what the
// log says against what is on disk and around it. scripts/campaign drives it; never run by CTest.
//
// 1. Without a command it runs one batch per format, each in a child process, so that a crash
//    or a hang costs one mutant (Driver.h).
// 2. `batch FORMAT SEED FIRST COUNT SECONDS` is such a child (Batch.h).
// 3. `replay FORMAT SEED INDEX` runs one mutant again and prints all about it; `check ARCHIVE
//    [QUESTION [CODE-PAGE-ROW]]` does the same for an archive file.
// A mutant follows from the seed, the format and its index alone (and the archives it is made
// from). Each class of finding keeps its smallest example under build\campaign\findings.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/Archives.h"
#include "campaign/Batch.h"
#include "campaign/Driver.h"
#include "campaign/Findings.h"
#include "campaign/Invariants.h"
#include "campaign/Mutants.h"
#include "campaign/Room.h"
#include "campaign/Run.h"
#include "tests/support/TestFiles.h"

namespace campaign {

namespace {

void PrintRun(Format format, const Room& room, const std::string& about, const RunResult& run) {
  printf("%s", about.c_str());
  const std::vector<Finding> findings = Check(format, room, run);
  printf("findings:\n");
  for (const Finding& finding : findings) printf("  %s: %s\n", finding.kind.c_str(), finding.detail.c_str());
  if (findings.empty()) printf("  (none)\n");
}

int Replay(Format format, uint64_t seed, uint64_t index) {
  const Room room = MakeRoom(CampaignFolders().root, format);
  MakeFolders(room.mutantFolder);
  MakeFolders(room.work + L"\\scratch");
  const std::vector<Base> bases = LoadBases(format, room.work + L"\\scratch");
  const Mutant mutant = MakeMutant(format, seed, index, bases, EveryCut(format, bases), room.work + L"\\scratch");
  const std::wstring archive = room.mutantFolder + L"\\replay" + Extension(format);
  WriteBytes(archive, mutant.bytes);
  const RunResult run = RunOne(format, room, archive, mutant.codePageRow, mutant.stopAt, nullptr, index);
  PrintRun(format, room, Describe(format, seed, index, mutant, &run), run);
  printf("the mutant: %s\n", Utf8(archive).c_str());
  return 0;
}

// The format that an archive's name ends in.
bool FormatOfName(const std::wstring& path, Format& format) {
  const size_t dot = path.find_last_of(L'.');
  std::wstring extension = dot == std::wstring::npos ? L"" : path.substr(dot + 1);
  CharLowerBuffW(&extension[0], DWORD(extension.size()));
  return ParseFormat(extension, format);
}

int CheckArchive(const std::wstring& path, int stopAt, int codePageRow) {
  Format format = Format::Zip;
  if (!FormatOfName(path, format)) {
    fprintf(stderr, "an archive's name ends in .zip, .rar or .lzh\n");
    return 2;
  }
  const Room room = MakeRoom(CampaignFolders().root, format);
  MakeFolders(room.mutantFolder);
  Mutant mutant;
  if (!FileExists(path)) {
    fprintf(stderr, "cannot read %s\n", Utf8(path).c_str());
    return 2;
  }
  mutant.bytes = ReadBytes(path);
  mutant.about = Utf8(path);
  mutant.stopAt = stopAt;
  mutant.codePageRow = codePageRow;
  const std::wstring archive = room.mutantFolder + L"\\check" + Extension(format);
  WriteBytes(archive, mutant.bytes);
  const RunResult run = RunOne(format, room, archive, codePageRow, stopAt, nullptr, 0);
  std::string about = "archive: " + Utf8(path) + " (" + std::to_string(mutant.bytes.size()) + " bytes) as " +
                      FormatName(format) + "; code page " + std::to_string(CodePageOfRow(codePageRow)) + "; stop: " +
                      (stopAt > 0 ? "wanted from question " + std::to_string(stopAt) : std::string("never")) + "\n";
  const std::string described = Describe(format, 0, 0, mutant, &run);
  about += described.substr(described.find("log:\n"));
  PrintRun(format, room, about, run);
  return 0;
}

int Usage() {
  fprintf(stderr,
          "usage: velk_campaign [--seed N] [--count N] [--seconds N] [zip|rar|lzh ...]\n"
          "       velk_campaign replay FORMAT SEED INDEX\n"
          "       velk_campaign check ARCHIVE [STOP-QUESTION [CODE-PAGE-ROW]]\n");
  return 2;
}

// The whole campaign, from its options.
int WholeCampaign(const std::vector<std::wstring>& args) {
  uint64_t seed = 1, count = 5000;
  DWORD seconds = 150;
  std::vector<Format> formats;
  for (size_t i = 0; i < args.size(); ++i) {
    Format format = Format::Zip;
    if (args[i] == L"--seed" && i + 1 < args.size()) {
      seed = std::stoull(args[++i]);
    } else if (args[i] == L"--count" && i + 1 < args.size()) {
      count = std::stoull(args[++i]);
    } else if (args[i] == L"--seconds" && i + 1 < args.size()) {
      seconds = DWORD(std::stoul(args[++i]));
    } else if (ParseFormat(args[i], format)) {
      formats.push_back(format);
    } else {
      return Usage();
    }
  }
  if (formats.empty()) formats.assign(std::begin(kFormats), std::end(kFormats));
  return RunCampaign(seed, count, seconds, formats);
}

}  // namespace

}  // namespace campaign

int wmain(int argc, wchar_t** argv) {
  using namespace campaign;
  _setmode(_fileno(stdout), _O_BINARY);
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const std::wstring command = args.empty() ? L"" : args[0];
  Format format = Format::Zip;
  if (command == L"batch" && args.size() == 6 && ParseFormat(args[1], format)) {
    return Batch(format, std::stoull(args[2]), std::stoull(args[3]), std::stoull(args[4]), DWORD(std::stoul(args[5])));
  }
  if (command == L"replay" && args.size() == 4 && ParseFormat(args[1], format)) {
    return Replay(format, std::stoull(args[2]), std::stoull(args[3]));
  }
  if (command == L"check" && args.size() >= 2 && args.size() <= 4) {
    return CheckArchive(args[1], args.size() >= 3 ? std::stoi(args[2]) : 0, args.size() >= 4 ? std::stoi(args[3]) : 0);
  }
  return WholeCampaign(args);
}
