#ifndef VELMORA_PACKAGEWATCHER_H
#define VELMORA_PACKAGEWATCHER_H

#include <chrono>
#include <string>
#include <vector>

namespace velmora {

// Tells when a file of a package changed: every file below a package folder
// (documents, scripts, images, packs, fonts, sounds), or the package file
// itself. Editors save in bursts (write, rename, touch the backup), so a
// change is reported once the package has been quiet for a moment, and at
// the latest a fixed time after the first event of the burst.
class PackageWatcher {
public:
    PackageWatcher();
    ~PackageWatcher();
    PackageWatcher(const PackageWatcher&) = delete;
    PackageWatcher& operator=(const PackageWatcher&) = delete;

    // False with a reason when the package cannot be watched.
    bool Start(const std::string& package, std::string& error);

    // Reads what happened since the last call without waiting; true once per
    // settled burst of changes. changed then names a file of the burst,
    // relative to the package folder (or the package file's name).
    bool Poll(std::string& changed);

private:
    typedef std::chrono::steady_clock Clock;

    void WatchTree(const std::string& folder);
    bool Relevant(int wd, const char* name, bool isFolder, std::string& path);

    int fd_;
    bool isFolder_;
    std::string root_;                                  // the folder watched
    std::string fileName_;                              // a package file: its name in root_
    std::vector<std::pair<int, std::string>> folders_;  // watch, path below root_
    bool pending_;
    std::string changed_;
    Clock::time_point first_, last_;
};

}  // namespace velmora

#endif
