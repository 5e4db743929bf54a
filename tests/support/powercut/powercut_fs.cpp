// A pass-through FUSE file system that knows what a disk would still hold if
// the power went now. Every call goes through to a backing folder; beside it
// the program keeps, in memory, the durable picture of the tree (what fsync,
// fdatasync and a folder's fsync have made durable) and the list of changes
// made since that are not durable yet.
//
// A test cuts the power through a control socket:
//   cut <mode> <seed>   freeze (every later call fails with EIO) and rewrite
//                       the backing folder as the disk could hold it now
//                       none:   only what was made durable
//                       random: the durable picture plus a random subset of
//                               the later whole writes and name changes, in
//                               their order (a disk cache reorders them)
//                       torn:   every change before one write, that write
//                               torn (a prefix of its bytes), nothing after
//   resume              thaw, with the rewritten folder as the new start
//   sync                everything durable: syncfs never reaches a FUSE file
//                       system, so the programs under test are started with
//                       libveltra_syncfs_shim.so, which sends this after each
//                       syncfs
//   pending             the number of changes not durable yet
//   dirsync fail|pass   make every folder fsync fail with EIO (a disk that
//                       reports a failed flush), or work again
// Each command is one line; each answer is one line.
//
//   veltra_powercut_fs <backing folder> <mount point> <control socket>
#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Ino = std::uint64_t;
constexpr Ino kRoot = 1;

struct Node {
    bool dir = false;
    std::string data;                   // a file's bytes
    std::map<std::string, Ino> entries; // a folder's names
};

struct Change {
    enum Kind { Write, Truncate, Create, Unlink, Rename } kind = Write;
    Ino ino = 0;          // the file written, created, unlinked or renamed
    std::uint64_t at = 0; // write offset, or the new size
    std::string bytes;
    Ino parent = 0, parent2 = 0;
    std::string name, name2;
    bool isData() const { return kind == Write || kind == Truncate; }
};

struct Handle {
    int fd = -1;
    Ino ino = 0;
};

std::mutex g_lock;
std::string g_backing;
std::unordered_map<Ino, Node> g_durable;
std::map<std::string, Ino> g_live; // path ("/a/b") -> inode, "/" is the root
std::unordered_map<Ino, bool> g_isDir;
std::vector<Change> g_pending;
std::unordered_map<std::uint64_t, Handle> g_handles;
std::uint64_t g_nextHandle = 1;
Ino g_nextIno = 2;
bool g_frozen = false;
bool g_failDirSync = false;

std::string real(const char* path) {
    return g_backing + path;
}

std::pair<std::string, std::string> split(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string parent = path.substr(0, slash);
    return {parent.empty() ? std::string("/") : parent, path.substr(slash + 1)};
}

Ino liveIno(const std::string& path) {
    const auto it = g_live.find(path);
    return it == g_live.end() ? 0 : it->second;
}

void applyData(Node& node, const Change& c, std::size_t keep) {
    if (c.kind == Change::Truncate) {
        node.data.resize(c.at);
        return;
    }
    const std::size_t end = c.at + keep;
    if (node.data.size() < end)
        node.data.resize(end, '\0');
    std::memcpy(node.data.data() + c.at, c.bytes.data(), keep);
}

// A name change is applied when what it names is there; one whose file's
// creation did not reach the disk is left out.
void applyName(std::unordered_map<Ino, Node>& tree, const Change& c) {
    auto& from = tree[c.parent].entries;
    switch (c.kind) {
    case Change::Create:
        from[c.name] = c.ino;
        break;
    case Change::Unlink:
        if (auto it = from.find(c.name); it != from.end() && it->second == c.ino)
            from.erase(it);
        break;
    case Change::Rename: {
        const auto it = from.find(c.name);
        if (it == from.end() || it->second != c.ino)
            break;
        from.erase(it);
        tree[c.parent2].entries[c.name2] = c.ino;
        break;
    }
    default:
        break;
    }
}

void apply(std::unordered_map<Ino, Node>& tree, const Change& c, std::size_t keep) {
    if (c.isData())
        applyData(tree[c.ino], c, keep);
    else
        applyName(tree, c);
}

FILE* g_log = nullptr; // VELTRA_POWERCUT_LOG: every change and flush, for a person to read

void record(Change c) {
    if (g_log)
        std::fprintf(g_log, "change %d ino=%llu at=%llu len=%zu parent=%llu %s -> %llu %s\n",
                     int(c.kind), static_cast<unsigned long long>(c.ino),
                     static_cast<unsigned long long>(c.at), c.bytes.size(),
                     static_cast<unsigned long long>(c.parent), c.name.c_str(),
                     static_cast<unsigned long long>(c.parent2), c.name2.c_str());
    g_pending.push_back(std::move(c));
}

// fsync / fdatasync of a file: its bytes and size.
void makeFileDurable(Ino ino) {
    if (g_log)
        std::fprintf(g_log, "fsync ino=%llu\n", static_cast<unsigned long long>(ino));
    std::vector<Change> rest;
    for (Change& c : g_pending) {
        if (c.isData() && c.ino == ino)
            apply(g_durable, c, c.bytes.size());
        else
            rest.push_back(std::move(c));
    }
    g_pending.swap(rest);
}

// fsync of a folder: the creations, deletions and renames in it.
void makeFolderDurable(Ino dir) {
    if (g_log)
        std::fprintf(g_log, "fsyncdir ino=%llu\n", static_cast<unsigned long long>(dir));
    std::vector<Change> rest;
    for (Change& c : g_pending) {
        if (!c.isData() && (c.parent == dir || c.parent2 == dir))
            apply(g_durable, c, 0);
        else
            rest.push_back(std::move(c));
    }
    g_pending.swap(rest);
}

void makeAllDurable() {
    for (const Change& c : g_pending)
        apply(g_durable, c, c.bytes.size());
    g_pending.clear();
}

void scan(const std::string& path, Ino ino) {
    struct stat st;
    if (::lstat(real(path.c_str()).c_str(), &st) != 0)
        return;
    Node& node = g_durable[ino];
    g_live[path] = ino;
    if (S_ISDIR(st.st_mode)) {
        node.dir = true;
        g_isDir[ino] = true;
        for (const auto& e : fs::directory_iterator(real(path.c_str()))) {
            const std::string name = e.path().filename().string();
            const Ino child = g_nextIno++;
            node.entries[name] = child;
            scan(path == "/" ? "/" + name : path + "/" + name, child);
        }
    } else if (S_ISREG(st.st_mode)) {
        g_isDir[ino] = false;
        FILE* f = std::fopen(real(path.c_str()).c_str(), "rb");
        if (f) {
            char buf[65536];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                node.data.append(buf, n);
            std::fclose(f);
        }
    }
}

// The times the files had: a start that picks the newest folder by its
// time must find them as the disk kept them, not as the rewrite made them.
using Times = std::unordered_map<Ino, timespec>;

void writeTree(const std::unordered_map<Ino, Node>& tree, Ino ino, const std::string& path,
               std::map<std::string, Ino>& live, const Times& times) {
    live[path] = ino;
    const auto it = tree.find(ino);
    if (it == tree.end())
        return;
    const Node& node = it->second;
    const std::string r = real(path.c_str());
    if (node.dir) {
        if (path != "/")
            ::mkdir(r.c_str(), 0700);
        for (const auto& [name, child] : node.entries)
            writeTree(tree, child, path == "/" ? "/" + name : path + "/" + name, live, times);
    } else {
        const int fd = ::open(r.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < node.data.size()) {
                const ssize_t n = ::write(fd, node.data.data() + done, node.data.size() - done);
                if (n <= 0)
                    break;
                done += std::size_t(n);
            }
            ::close(fd);
        }
    }
    if (const auto t = times.find(ino); t != times.end() && path != "/") {
        const timespec both[2] = {t->second, t->second};
        ::utimensat(AT_FDCWD, r.c_str(), both, AT_SYMLINK_NOFOLLOW);
    }
}

// Builds what the disk holds after the cut and puts it in the backing folder.
std::string cut(const std::string& mode, std::uint64_t seed) {
    if (g_log)
        std::fprintf(g_log, "cut %s\n", mode.c_str());
    g_frozen = true;
    std::mt19937_64 rng(seed);
    std::unordered_map<Ino, Node> image = g_durable;
    std::size_t kept = 0, torn = 0;
    const std::size_t n = g_pending.size();
    if (mode == "random") {
        for (const Change& c : g_pending) {
            if (rng() & 1) {
                apply(image, c, c.bytes.size());
                ++kept;
            }
        }
    } else if (mode == "torn" && n > 0) {
        std::vector<std::size_t> writes;
        for (std::size_t i = 0; i < n; ++i)
            if (g_pending[i].kind == Change::Write && g_pending[i].bytes.size() > 1)
                writes.push_back(i);
        const std::size_t at = writes.empty() ? std::size_t(rng() % (n + 1))
                                              : writes[std::size_t(rng() % writes.size())];
        for (std::size_t i = 0; i < at && i < n; ++i)
            apply(image, g_pending[i], g_pending[i].bytes.size());
        kept = std::min(at, n);
        if (!writes.empty()) {
            const Change& w = g_pending[at];
            torn = 1 + std::size_t(rng() % (w.bytes.size() - 1));
            apply(image, w, torn);
        }
    } else if (mode != "none" && mode != "torn") {
        g_frozen = false;
        return "error unknown mode";
    }
    Times times;
    for (const auto& [path, ino] : g_live) {
        struct stat st;
        if (::lstat(real(path.c_str()).c_str(), &st) == 0)
            times[ino] = st.st_mtim;
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_backing, ec))
        fs::remove_all(e.path(), ec);
    std::map<std::string, Ino> live;
    // No sync(2) here: it would flush this very mount too, whose writes wait
    // for the lock held now.
    writeTree(image, kRoot, "/", live, times);
    g_durable = std::move(image);
    g_live = std::move(live);
    g_pending.clear();
    return "cut pending=" + std::to_string(n) + " kept=" + std::to_string(kept) +
           " torn=" + std::to_string(torn);
}

std::string command(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_lock);
    char mode[32] = {};
    unsigned long long seed = 0;
    if (std::sscanf(line.c_str(), "cut %31s %llu", mode, &seed) >= 1)
        return cut(mode, seed);
    if (line == "resume") {
        g_frozen = false;
        return "ok";
    }
    if (line == "sync") {
        if (g_frozen)
            return "error off";
        makeAllDurable();
        return "ok";
    }
    if (line == "dirsync fail" || line == "dirsync pass") {
        g_failDirSync = line == "dirsync fail";
        return "ok";
    }
    if (line == "pending")
        return "pending " + std::to_string(g_pending.size());
    return "error unknown command";
}

void serve(int listener) {
    for (;;) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        std::string buf;
        char ch;
        while (::read(c, &ch, 1) == 1) {
            if (ch != '\n') {
                buf.push_back(ch);
                continue;
            }
            const std::string answer = command(buf) + "\n";
            if (::write(c, answer.data(), answer.size()) < 0)
                break;
            buf.clear();
        }
        ::close(c);
    }
}

#define FROZEN_GUARD                                                                               \
    std::lock_guard<std::mutex> guard(g_lock);                                                     \
    if (g_frozen)                                                                                  \
        return -EIO;

int err(int r) {
    return r < 0 ? -errno : r;
}

Handle* handle(fuse_file_info* fi) {
    const auto it = g_handles.find(fi->fh);
    return it == g_handles.end() ? nullptr : &it->second;
}

void* pcInit(fuse_conn_info*, fuse_config* cfg) {
    cfg->use_ino = 0;
    cfg->hard_remove = 1;
    cfg->nullpath_ok = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->kernel_cache = 0;
    return nullptr;
}

int pcGetattr(const char* path, struct stat* st, fuse_file_info* fi) {
    FROZEN_GUARD
    if (fi) {
        if (Handle* h = handle(fi))
            return err(::fstat(h->fd, st));
    }
    if (!path)
        return -ENOENT;
    return err(::lstat(real(path).c_str(), st));
}

int pcAccess(const char* path, int mask) {
    FROZEN_GUARD
    return err(::access(real(path).c_str(), mask));
}

int pcReadlink(const char* path, char* buf, size_t size) {
    FROZEN_GUARD
    const ssize_t n = ::readlink(real(path).c_str(), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int pcReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
              fuse_readdir_flags) {
    FROZEN_GUARD
    std::string where = path ? std::string(path) : std::string();
    if (!path) {
        // The folder's path as it is now (nullpath_ok hands none).
        const Handle* h = handle(fi);
        for (const auto& [p, ino] : g_live)
            if (h && ino == h->ino)
                where = p;
        if (where.empty())
            return -ENOENT;
    }
    DIR* d = ::opendir(real(where.c_str()).c_str());
    if (!d)
        return -errno;
    while (dirent* e = ::readdir(d)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(e->d_type));
        if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    ::closedir(d);
    return 0;
}

void noteCreate(const std::string& path, bool dir) {
    const auto [parent, name] = split(path);
    const Ino ino = g_nextIno++;
    g_live[path] = ino;
    g_isDir[ino] = dir;
    g_durable[ino].dir = dir;
    Change c;
    c.kind = Change::Create;
    c.ino = ino;
    c.parent = liveIno(parent);
    c.name = name;
    record(std::move(c));
}

void noteRemove(const std::string& path) {
    const auto [parent, name] = split(path);
    Change c;
    c.kind = Change::Unlink;
    c.ino = liveIno(path);
    c.parent = liveIno(parent);
    c.name = name;
    g_live.erase(path);
    record(std::move(c));
}

int pcMkdir(const char* path, mode_t mode) {
    FROZEN_GUARD
    if (::mkdir(real(path).c_str(), mode) != 0)
        return -errno;
    noteCreate(path, true);
    return 0;
}

int pcUnlink(const char* path) {
    FROZEN_GUARD
    if (::unlink(real(path).c_str()) != 0)
        return -errno;
    noteRemove(path);
    return 0;
}

int pcRmdir(const char* path) {
    FROZEN_GUARD
    if (::rmdir(real(path).c_str()) != 0)
        return -errno;
    noteRemove(path);
    return 0;
}

int pcSymlink(const char*, const char*) {
    return -EPERM;
}

int pcLink(const char*, const char*) {
    return -EPERM;
}

int pcRename(const char* from, const char* to, unsigned int flags) {
    FROZEN_GUARD
    if (flags & RENAME_EXCHANGE)
        return -EINVAL;
    if ((flags & RENAME_NOREPLACE) && ::access(real(to).c_str(), F_OK) == 0)
        return -EEXIST;
    if (::rename(real(from).c_str(), real(to).c_str()) != 0)
        return -errno;
    const std::string f = from, t = to;
    const auto [p1, n1] = split(f);
    const auto [p2, n2] = split(t);
    Change c;
    c.kind = Change::Rename;
    c.ino = liveIno(f);
    c.parent = liveIno(p1);
    c.parent2 = liveIno(p2);
    c.name = n1;
    c.name2 = n2;
    record(std::move(c));
    // The moved entry and, for a folder, everything under it.
    std::map<std::string, Ino> moved;
    for (auto it = g_live.begin(); it != g_live.end();) {
        if (it->first == f || it->first.rfind(f + "/", 0) == 0) {
            moved[t + it->first.substr(f.size())] = it->second;
            it = g_live.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = g_live.begin(); it != g_live.end();) {
        if (it->first == t || it->first.rfind(t + "/", 0) == 0)
            it = g_live.erase(it);
        else
            ++it;
    }
    g_live.insert(moved.begin(), moved.end());
    return 0;
}

int pcChmod(const char* path, mode_t mode, fuse_file_info* fi) {
    FROZEN_GUARD
    if (fi) {
        if (Handle* h = handle(fi))
            return err(::fchmod(h->fd, mode));
    }
    return err(::chmod(real(path).c_str(), mode));
}

int pcChown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    FROZEN_GUARD
    return err(::lchown(real(path).c_str(), uid, gid));
}

int pcTruncate(const char* path, off_t size, fuse_file_info* fi) {
    FROZEN_GUARD
    Ino ino = 0;
    int r;
    if (Handle* h = fi ? handle(fi) : nullptr) {
        r = ::ftruncate(h->fd, size);
        ino = h->ino;
    } else {
        r = ::truncate(real(path).c_str(), size);
        ino = liveIno(path);
    }
    if (r != 0)
        return -errno;
    Change c;
    c.kind = Change::Truncate;
    c.ino = ino;
    c.at = std::uint64_t(size);
    record(std::move(c));
    return 0;
}

int pcUtimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
    FROZEN_GUARD
    if (fi) {
        if (Handle* h = handle(fi))
            return err(::futimens(h->fd, tv));
    }
    return err(::utimensat(AT_FDCWD, real(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int openHandle(const char* path, fuse_file_info* fi, int fd) {
    Handle h;
    h.fd = fd;
    h.ino = liveIno(path);
    fi->fh = g_nextHandle++;
    g_handles[fi->fh] = h;
    if ((fi->flags & O_TRUNC) && h.ino) {
        Change c;
        c.kind = Change::Truncate;
        c.ino = h.ino;
        record(std::move(c));
    }
    return 0;
}

int pcCreate(const char* path, mode_t mode, fuse_file_info* fi) {
    FROZEN_GUARD
    const bool existed = ::access(real(path).c_str(), F_OK) == 0;
    const int fd = ::open(real(path).c_str(), fi->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    if (!existed)
        noteCreate(path, false);
    return openHandle(path, fi, fd);
}

int pcOpen(const char* path, fuse_file_info* fi) {
    FROZEN_GUARD
    const int fd = ::open(real(path).c_str(), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    return openHandle(path, fi, fd);
}

int pcRead(const char*, char* buf, size_t size, off_t off, fuse_file_info* fi) {
    FROZEN_GUARD
    Handle* h = handle(fi);
    if (!h)
        return -EBADF;
    const ssize_t n = ::pread(h->fd, buf, size, off);
    return n < 0 ? -errno : int(n);
}

int pcWrite(const char*, const char* buf, size_t size, off_t off, fuse_file_info* fi) {
    FROZEN_GUARD
    Handle* h = handle(fi);
    if (!h)
        return -EBADF;
    // The kernel turns O_APPEND into offsets already; the offset is the truth.
    const ssize_t n = ::pwrite(h->fd, buf, size, off);
    if (n < 0)
        return -errno;
    Change c;
    c.kind = Change::Write;
    c.ino = h->ino;
    c.at = std::uint64_t(off);
    c.bytes.assign(buf, std::size_t(n));
    record(std::move(c));
    return int(n);
}

int pcStatfs(const char*, struct statvfs* st) {
    FROZEN_GUARD
    return err(::statvfs(g_backing.c_str(), st));
}

int pcFlush(const char*, fuse_file_info*) {
    return 0;
}

int pcRelease(const char*, fuse_file_info* fi) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (Handle* h = handle(fi)) {
        ::close(h->fd);
        g_handles.erase(fi->fh);
    }
    return 0;
}

int pcFsync(const char*, int, fuse_file_info* fi) {
    FROZEN_GUARD
    Handle* h = handle(fi);
    if (!h)
        return -EBADF;
    if (::fdatasync(h->fd) != 0)
        return -errno;
    makeFileDurable(h->ino);
    return 0;
}

int pcOpendir(const char* path, fuse_file_info* fi) {
    FROZEN_GUARD
    struct stat st;
    if (::lstat(real(path).c_str(), &st) != 0)
        return -errno;
    if (!S_ISDIR(st.st_mode))
        return -ENOTDIR;
    Handle h;
    h.ino = liveIno(path);
    fi->fh = g_nextHandle++;
    g_handles[fi->fh] = h;
    return 0;
}

int pcReleasedir(const char*, fuse_file_info* fi) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handles.erase(fi->fh);
    return 0;
}

// The folder's names as they are now reach the disk.
int pcFsyncdir(const char*, int, fuse_file_info* fi) {
    FROZEN_GUARD
    Handle* h = handle(fi);
    if (!h)
        return -EBADF;
    if (g_failDirSync)
        return -EIO;
    makeFolderDurable(h->ino);
    return 0;
}

int pcFallocate(const char*, int, off_t, off_t, fuse_file_info*) {
    return -EOPNOTSUPP;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <backing folder> <mount point> <control socket>\n",
                     argv[0]);
        return 2;
    }
    // A test that dies leaves no simulator behind: the signal ends the loop
    // and unmounts.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::error_code ec;
    g_backing = fs::canonical(argv[1], ec).string();
    if (ec) {
        std::fprintf(stderr, "no backing folder %s\n", argv[1]);
        return 2;
    }
    scan("/", kRoot);
    if (const char* log = std::getenv("VELTRA_POWERCUT_LOG"))
        g_log = std::fopen(log, "w");
    if (g_log)
        std::setvbuf(g_log, nullptr, _IOLBF, 0);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", argv[3]);
    ::unlink(argv[3]);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0) {
        std::perror("control socket");
        return 1;
    }

    fuse_operations ops{};
    ops.init = pcInit;
    ops.getattr = pcGetattr;
    ops.access = pcAccess;
    ops.readlink = pcReadlink;
    ops.readdir = pcReaddir;
    ops.mkdir = pcMkdir;
    ops.unlink = pcUnlink;
    ops.rmdir = pcRmdir;
    ops.symlink = pcSymlink;
    ops.link = pcLink;
    ops.rename = pcRename;
    ops.chmod = pcChmod;
    ops.chown = pcChown;
    ops.truncate = pcTruncate;
    ops.utimens = pcUtimens;
    ops.create = pcCreate;
    ops.open = pcOpen;
    ops.read = pcRead;
    ops.write = pcWrite;
    ops.statfs = pcStatfs;
    ops.flush = pcFlush;
    ops.release = pcRelease;
    ops.fsync = pcFsync;
    ops.opendir = pcOpendir;
    ops.releasedir = pcReleasedir;
    ops.fsyncdir = pcFsyncdir;
    ops.fallocate = pcFallocate;

    char arg0[] = "veltra_powercut_fs";
    char opt[] = "-o";
    char opts[] = "fsname=veltra-powercut,subtype=powercut";
    char* fuseArgv[] = {arg0, opt, opts, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
    fuse* f = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!f || fuse_mount(f, argv[2]) != 0) {
        std::fprintf(stderr, "cannot mount %s\n", argv[2]);
        fuse_opt_free_args(&args);
        return 1;
    }
    fuse_set_signal_handlers(fuse_get_session(f));
    std::thread(serve, listener).detach();
    // Ready: the test waits for this line.
    std::printf("mounted\n");
    std::fflush(stdout);
    const int r = fuse_loop(f);
    fuse_remove_signal_handlers(fuse_get_session(f));
    fuse_unmount(f);
    fuse_destroy(f);
    // fuse_new keeps its own copy of the options; ours is ours to free.
    fuse_opt_free_args(&args);
    ::close(listener);
    ::unlink(argv[3]);
    return r == 0 ? 0 : 1;
}
