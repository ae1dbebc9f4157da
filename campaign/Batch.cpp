#include "campaign/Batch.h"

#include <cstdio>
#include <string>
#include <vector>

#include "campaign/Archives.h"
#include "campaign/Bytes.h"
#include "campaign/Findings.h"
#include "campaign/Invariants.h"
#include "campaign/Mutants.h"
#include "campaign/Room.h"
#include "campaign/Run.h"
#include "campaign/Watchdog.h"
#include "tests/support/TestFiles.h"

namespace campaign {

namespace {

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  printf("crash %s\n", Hex(exception->ExceptionRecord->ExceptionCode).c_str());
  fflush(stdout);
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Writes the mutant and its description where the parent finds them if the run takes the
// child down, and returns the mutant's path.
std::wstring PutMutant(const Room& room, Format format, uint64_t seed, uint64_t index, const Mutant& mutant) {
  RemoveTree(room.mutantFolder);
  MakeFolders(room.mutantFolder);
  // A name of its own for each mutant: the LZH library keeps an archive open between runs.
  const std::wstring archive = room.mutantFolder + L"\\m" + std::to_wstring(index) + Extension(format);
  WriteBytes(archive, mutant.bytes);
  WriteBytes(room.mutantFolder + L"\\about.txt", Describe(format, seed, index, mutant, nullptr));
  return archive;
}

}  // namespace

int Batch(Format format, uint64_t seed, uint64_t first, uint64_t count, DWORD seconds) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnCrash);
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
  const Campaign campaign = CampaignFolders();
  const Room room = MakeRoom(campaign.root, format);
  MakeFolders(room.mutantFolder);
  MakeFolders(room.work + L"\\cwd");
  MakeFolders(room.work + L"\\scratch");
  // A name taken relative to the current folder lands in the snapshot.
  SetCurrentDirectoryW((room.work + L"\\cwd").c_str());
  const std::vector<Base> bases = LoadBases(format, room.work + L"\\scratch");
  const std::vector<Cut> cuts = EveryCut(format, bases);
  Watchdog watchdog(room.destination);
  uint64_t index = first;
  for (; index < first + count && GetTickCount64() < deadline; ++index) {
    const Mutant mutant = MakeMutant(format, seed, index, bases, cuts, room.work + L"\\scratch");
    const std::wstring archive = PutMutant(room, format, seed, index, mutant);
    printf("begin %llu %zu %s\n", static_cast<unsigned long long>(index), mutant.bytes.size(), Utf8(archive).c_str());
    fflush(stdout);
    const RunResult run = RunOne(format, room, archive, mutant.codePageRow, mutant.stopAt, &watchdog, index);
    for (const Finding& finding : Check(format, room, run)) {
      printf("finding %llu %s %zu\n", static_cast<unsigned long long>(index), finding.kind.c_str(),
             mutant.bytes.size());
      SaveExample(campaign.findings, format, finding.kind, index, mutant.bytes,
                  "what broke: " + finding.detail + "\n" + Describe(format, seed, index, mutant, &run));
    }
    printf("end %llu %.1f\n", static_cast<unsigned long long>(index), run.gapMs);
    fflush(stdout);
  }
  RemoveTree(room.work + L"\\room");
  RemoveTree(room.mutantFolder);
  printf("done %llu %zu %zu\n", static_cast<unsigned long long>(index), bases.size(), cuts.size());
  fflush(stdout);
  return 0;
}

}  // namespace campaign
