/*
 * Writes a ZIP, a RAR 5 and an LZH archive and pairs each with the log lines, folder tree and
 * combo row expected of it. The expectations are literals, so they must be changed together with
 * the members written below.
 */
#include "tests/support/MixedArchives.h"

#include "tests/support/LzhMaker.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipMaker.h"

std::vector<MixedArchive> MakeMixedArchives(const std::wstring& folder) {
  const std::vector<MixedArchive> archives = {
      {folder + L"\\日本 資料.zip", folder + L"\\日本 資料\\", {L"資料/報告書.txt,6bytes", L"議事録.txt,7bytes"},
       {L"議事録.txt", L"資料\\", L"資料\\報告書.txt"}, 0},
      {folder + L"\\中文 資料.rar", folder + L"\\中文 資料\\", {L"會議記錄.txt,7bytes", L"照片說明.txt,5bytes"},
       {L"會議記錄.txt", L"照片說明.txt"}, -1},
      {folder + L"\\한글 자료.lzh", folder + L"\\한글 자료\\", {L"사업계획서.txt(4bytes)", L"한글 문서.txt(5bytes)"},
       {L"사업계획서.txt", L"한글 문서.txt"}, 3},
  };
  // The indices follow the list above, and each content's length must match its line: "hwp!!"
  // gives 5bytes.
  const bool made =
      MakeZip(archives[0].path, {{Encode(L"資料/報告書.txt", 932), "report"}, {Encode(L"議事録.txt", 932), "minutes"}}) &&
      WriteBytes(archives[1].path, MakeRar5({{L"會議記錄.txt", "minutes"}, {L"照片說明.txt", "photo"}})) &&
      WriteBytes(archives[2].path, MakeLzh({{Encode(L"사업계획서.txt", 949), "plan"}, {Encode(L"한글 문서.txt", 949), "hwp!!"}}));
  return made ? archives : std::vector<MixedArchive>{};
}
