#include "campaign/Findings.h"

#include "campaign/Bytes.h"
#include "campaign/Room.h"
#include "tests/support/TestFiles.h"

namespace campaign {

void AddFinding(std::vector<Finding>& findings, const std::string& kind, const std::string& detail) {
  for (Finding& finding : findings) {
    if (finding.kind == kind) {
      if (finding.detail.size() < 600) finding.detail += "; " + detail;
      return;
    }
  }
  findings.push_back({kind, detail});
}

std::string Describe(Format format, uint64_t seed, uint64_t index, const Mutant& mutant, const RunResult* run) {
  std::string text;
  text += std::string("mutant: ") + FormatName(format) + " seed " + std::to_string(seed) + " index " +
          std::to_string(index);
  text += " (again: scripts/campaign --replay " + std::string(FormatName(format)) + " " + std::to_string(seed) + " " +
          std::to_string(index) + ")\n";
  text += "made from: " + mutant.about + "\n";
  text += "archive: " + std::to_string(mutant.bytes.size()) + " bytes; code page " +
          std::to_string(CodePageOfRow(mutant.codePageRow)) + "; stop: " +
          (mutant.stopAt > 0 ? "wanted from question " + std::to_string(mutant.stopAt) : std::string("never")) + "\n";
  if (run == nullptr) return text;
  text += "log:\n";
  for (const std::wstring& line : run->lines) text += "  " + Shown(line) + "\n";
  if (run->outcome == ExtractOutcome::NotThisFormat) text += "  (the extractor did not take the archive)\n";
  text += "under the destination:\n";
  for (const TreeEntry& entry : run->tree) {
    text += "  " + Shown(entry.path) + (entry.folder ? "" : " " + std::to_string(entry.size) + " bytes") +
            (entry.link ? " (link)" : "") + "\n";
  }
  return text;
}

void SaveExample(const std::wstring& findings, Format format, const std::string& kind, uint64_t index,
                 const std::string& bytes, const std::string& about) {
  const std::wstring folder = findings + L"\\" + Widen(std::string(FormatName(format)) + "-" + kind);
  const std::wstring example = folder + L"\\example" + Extension(format);
  if (FileExists(example) && ReadBytes(example).size() <= bytes.size()) return;
  MakeFolders(folder);
  WriteBytes(example, bytes);
  WriteBytes(folder + L"\\about.txt",
             "class: " + kind + " (" + FormatName(format) + "), mutant " + std::to_string(index) + "\n" + about);
}

}  // namespace campaign
