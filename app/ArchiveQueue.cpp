/*
 * Turns the archives after the first into extraction requests. QueueAfterFirst guesses a code page
 * for each from its stored names when the set is chosen; QueuedRequests later combines those
 * guesses with the fields as they stand at Extract.
 */
#include "app/ArchiveQueue.h"

#include "app/ArchivePath.h"
#include "guess/ArchiveNames.h"
#include "guess/CodePageGuess.h"

std::vector<QueuedArchive> QueueAfterFirst(const std::vector<std::wstring>& paths) {
  std::vector<QueuedArchive> queue;
  std::vector<StoredName> names;
  // Starts at 1 because OnArchivesChosen reads the first archive itself.
  for (size_t i = 1; i < paths.size(); ++i) {
    ReadArchiveNames(paths[i].c_str(), names);
    queue.push_back({paths[i], GuessCodePage(NamesToGuess(names)).codePage});
  }
  return queue;
}

std::wstring QueueNote(size_t following) {
  if (following == 0) return L"";
  return L"압축 파일 " + std::to_wstring(following) + L"개가 더 있음. 압축 풀기 한 번에 차례로 다 풀림.";
}

std::vector<ExtractRequest> QueuedRequests(const ExtractRequest& first, const std::vector<QueuedArchive>& following,
                                           bool picked) {
  std::vector<ExtractRequest> requests = {first};
  for (const QueuedArchive& archive : following) {
    ExtractRequest request;
    request.archive = archive.path;
    request.destination = DestinationFor(archive.path.c_str());
    if (request.destination.empty()) request.destination = first.destination;
    // With 932 in the first request and a guess of 936, the archive gets 936; if the user picked a
    // row, or the guess is 0, it gets 932.
    request.codePage = picked || archive.codePage == 0 ? first.codePage : archive.codePage;
    requests.push_back(request);
  }
  return requests;
}
