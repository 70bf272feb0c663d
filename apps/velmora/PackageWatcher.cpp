#include "PackageWatcher.h"

#include <dirent.h>
#include <errno.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace velmora {

namespace {

// A burst is over after this much quiet, and reported after this long at the
// latest, so a reload starts well within a third of a second of the save.
const std::chrono::milliseconds kQuiet(40);
const std::chrono::milliseconds kLongest(150);

const uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

// Editors' swap, backup and probe files are not the game's.
bool IsEditorScratch(const char* name)
{
    const size_t n = strlen(name);
    if (n == 0 || name[0] == '.' || name[n - 1] == '~')
        return true;
    if (name[0] == '#' && name[n - 1] == '#')
        return true;  // an autosave
    if (strcmp(name, "4913") == 0)
        return true;
    return n > 4 && (strcmp(name + n - 4, ".swp") == 0 || strcmp(name + n - 4, ".swx") == 0);
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PackageWatcher::PackageWatcher() : fd_(-1), isFolder_(false), pending_(false) { }

PackageWatcher::~PackageWatcher()
{
    if (fd_ >= 0)
        close(fd_);
}

bool PackageWatcher::Start(const std::string& package, std::string& error)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        error = std::string("--watch: ") + strerror(errno);
        return false;
    }
    isFolder_ = IsDirectory(package);
    if (isFolder_) {
        root_ = package;
        WatchTree(std::string());
    } else {
        // Saving a file often replaces it (a new file renamed over the old
        // one), which a watch on the file itself would not see.
        const size_t slash = package.rfind('/');
        root_ = slash == std::string::npos ? std::string(".") : package.substr(0, slash == 0 ? 1 : slash);
        fileName_ = slash == std::string::npos ? package : package.substr(slash + 1);
        const int wd = inotify_add_watch(fd_, root_.c_str(), kFileEvents);
        if (wd >= 0)
            folders_.push_back(std::make_pair(wd, std::string()));
    }
    if (folders_.empty()) {
        error = "--watch: cannot watch " + package + ": " + strerror(errno);
        return false;
    }
    return true;
}

void PackageWatcher::WatchTree(const std::string& below)
{
    const std::string folder = below.empty() ? root_ : root_ + "/" + below;
    const int wd = inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR);
    if (wd < 0)
        return;
    folders_.push_back(std::make_pair(wd, below));
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string child = below.empty() ? entry->d_name : below + "/" + entry->d_name;
        if (IsDirectory(root_ + "/" + child))
            WatchTree(child);
    }
    closedir(dir);
}

bool PackageWatcher::Relevant(int wd, const char* name, bool isFolder, std::string& path)
{
    for (const std::pair<int, std::string>& folder : folders_) {
        if (folder.first != wd)
            continue;
        if (!isFolder_) {
            if (fileName_ != name)
                return false;
            path = fileName_;
            return true;
        }
        if (IsEditorScratch(name))
            return false;
        path = folder.second.empty() ? std::string(name) : folder.second + "/" + name;
        // A folder made (or moved in) after the start is watched from now on;
        // what it brought counts as a change.
        if (isFolder)
            WatchTree(path);
        return true;
    }
    return false;
}

bool PackageWatcher::Poll(std::string& changed)
{
    if (fd_ < 0)
        return false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len == 0)
                continue;
            std::string path;
            if (!Relevant(event->wd, event->name, (event->mask & IN_ISDIR) != 0, path))
                continue;
            const Clock::time_point now = Clock::now();
            if (!pending_) {
                pending_ = true;
                first_ = now;
                changed_ = path;
            }
            last_ = now;
        }
    }
    if (!pending_)
        return false;
    const Clock::time_point now = Clock::now();
    if (now - last_ < kQuiet && now - first_ < kLongest)
        return false;
    pending_ = false;
    changed = changed_;
    return true;
}

}  // namespace velmora
