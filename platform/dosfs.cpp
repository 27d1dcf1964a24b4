// DOS drives, paths and file services over the host file system.
// Owns the drive map, the current drive and per-drive current directories,
// case-insensitive path resolution, find-first/next and the text-mode helpers.
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace plat {
namespace {

// Maps DOS paths onto host folders. A path goes through parse_dos, which applies the drive letter
// and that drive's current directory, then through resolve_parts, which walks the host tree for
// the existing spelling of each component; the file, size, stamp and search functions build on the
// result. One shared DriveState, filled on first use or by set_drive_map, holds roots and
// directories, and the current drive's directory is passed on to the host with chdir. Searches
// keep their results in the caller's FindData, and the text functions convert line ends on binary
// streams.
constexpr int kDrives = 26;
constexpr int kDriveC = 2;

struct DriveState {
  bool loaded = false;
  std::string root[kDrives];          // host folder of each drive, "" = no drive
  std::vector<std::string> cwd[kDrives];  // components below the root
  int current = kDriveC;
};

DriveState& drives() {
  static DriveState st;
  return st;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool same_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string strip_trailing_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The host folder with symbolic links and "." resolved, so the working folder
// can be compared with drive roots; the path itself when it cannot be resolved.
std::string canonical(const std::string& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf)) return buf;
  return p;
}

std::vector<std::string> split_host(const std::string& rel) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) out.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Adds a slash only where one is missing, so root / with part a gives /a and not //a.
std::string join_host(const std::string& root, const std::vector<std::string>& parts) {
  std::string p = root;
  for (const auto& c : parts) {
    if (p.empty() || p.back() != '/') p += '/';
    p += c;
  }
  return p.empty() ? "/" : p;
}

// C starts as the host root, then entries apply in order and a later one for the same letter wins:
// D=/data/;C=/dos gives D the folder /data and moves C to /dos. An entry with no folder removes
// that drive, C included.
void parse_map(DriveState& st, const std::string& map_text) {
  for (auto& r : st.root) r.clear();
  for (auto& c : st.cwd) c.clear();
  st.root[kDriveC] = "/";
  size_t i = 0;
  while (i <= map_text.size()) {
    size_t j = map_text.find(';', i);
    if (j == std::string::npos) j = map_text.size();
    std::string item = map_text.substr(i, j - i);
    i = j + 1;
    size_t eq = item.find('=');
    if (eq != 1) continue;  // "X=folder" only
    char letter = upper(item[0]);
    if (letter < 'A' || letter > 'Z') continue;
    std::string folder = item.substr(2);
    st.root[letter - 'A'] = folder.empty() ? "" : strip_trailing_slashes(folder);
  }
}

// The current drive and directory follow the host's working folder: the drive
// whose root holds it (the longest root wins) and the components below that root.
void adopt_host_cwd(DriveState& st) {
  char buf[PATH_MAX];
  std::string here = ::getcwd(buf, sizeof buf) ? canonical(buf) : "/";
  int best = -1;
  size_t best_len = 0;
  std::string best_rel;
  for (int d = 0; d < kDrives; ++d) {
    if (st.root[d].empty()) continue;
    // Roots are resolved like the working folder, or a root reached through a link would not
    // compare equal.
    std::string r = canonical(st.root[d]);
    std::string rel;
    if (r == "/") {
      rel = here.substr(1);
    } else if (here == r) {
      rel.clear();
    } else if (here.compare(0, r.size(), r) == 0 && here.size() > r.size() && here[r.size()] == '/') {
      // The slash after the root is required, or /database would count as lying below /data.
      rel = here.substr(r.size() + 1);
    } else {
      continue;
    }
    // Strictly longer, so of two drives with the same root the lower letter wins. In /home/u/work,
    // with C=/ and D=/home/u, C matches at length 1 and D at length 7, giving D with the directory
    // work.
    if (best < 0 || r.size() > best_len) {
      best = d;
      best_len = r.size();
      best_rel = rel;
    }
  }
  if (best < 0) {
    st.current = kDriveC;
    return;
  }
  st.current = best;
  st.cwd[best] = split_host(best_rel);
}

// Reads KX_DRIVES on the first call only; once set_drive_map has run, the flag is set and the
// variable is not consulted.
DriveState& state() {
  DriveState& st = drives();
  if (!st.loaded) {
    st.loaded = true;
    const char* env = std::getenv("KX_DRIVES");
    parse_map(st, env ? env : "");
    adopt_host_cwd(st);
  }
  return st;
}

// A DOS path taken apart: drive number and the absolute component list.
struct DosPath {
  int drive = -1;
  std::vector<std::string> parts;
  bool ok = false;
};

// Works on the text alone, without asking whether the drive or folders exist. A path without a
// leading separator starts from the directory of its own drive, even after a letter: with D: in
// work, D:..\a.txt starts as work, loses it to the two dots and ends as a.txt. An empty path
// returns with ok false.
DosPath parse_dos(const std::string& dos_path) {
  DriveState& st = state();
  DosPath p;
  if (dos_path.empty()) return p;
  size_t i = 0;
  p.drive = st.current;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && std::isalpha(static_cast<unsigned char>(dos_path[0]))) {
    p.drive = upper(dos_path[0]) - 'A';
    i = 2;
  }
  bool absolute = i < dos_path.size() && (dos_path[i] == '\\' || dos_path[i] == '/');
  if (!absolute) p.parts = st.cwd[p.drive];
  while (i < dos_path.size()) {
    size_t j = i;
    while (j < dos_path.size() && dos_path[j] != '\\' && dos_path[j] != '/') ++j;
    std::string comp = dos_path.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!p.parts.empty()) p.parts.pop_back();  // never above the drive's root
      continue;
    }
    p.parts.push_back(comp);
  }
  p.ok = true;
  return p;
}

// Finds a name in a host folder: the exact spelling first, then the first entry
// (in byte order of names, so the choice is stable) equal without regard to case.
bool match_entry(const std::string& folder, const std::string& name, std::string& found) {
  struct stat sb;
  std::string exact = join_host(folder, {name});
  if (::lstat(exact.c_str(), &sb) == 0) {
    found = name;
    return true;
  }
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (same_nocase(n, name) && (!any || n < found)) {
      found = n;
      any = true;
    }
  }
  ::closedir(d);
  return any;
}

// Host path of a parsed DOS path; `matched` returns the host spelling of the
// components that exist (the rest keep the spelling written).
bool resolve_parts(const DosPath& p, std::string& host, std::vector<std::string>* matched = nullptr) {
  if (!p.ok || p.drive < 0 || p.drive >= kDrives) return false;
  const std::string& root = state().root[p.drive];
  if (root.empty()) return false;
  std::string cur = root;
  bool exists = true;
  std::vector<std::string> spelled;
  for (const auto& comp : p.parts) {
    std::string found;
    // After the first missing component nothing more is looked up, which lets callers name files
    // yet to be made: with D=/data holding docs, D:\DOCS\New\a.txt becomes /data/docs/New/a.txt.
    if (exists && match_entry(cur, comp, found)) {
      spelled.push_back(found);
    } else {
      exists = false;
      spelled.push_back(comp);
    }
    cur = join_host(cur, {spelled.back()});
  }
  host = join_host(root, spelled);
  if (matched) *matched = spelled;
  return true;
}

bool host_stat(const std::string& dos_path, struct stat& sb) {
  std::string host;
  if (!resolve(dos_path, host)) return false;
  return ::stat(host.c_str(), &sb) == 0;
}

}  // namespace

// ---- Drives -------------------------------------------------------------------

void set_drive_map(const std::string& map_text) {
  // Takes drives() and not state(), so the environment is not read first. Every drive's directory
  // is reset, and the current one is taken afresh from the host.
  DriveState& st = drives();
  st.loaded = true;
  parse_map(st, map_text);
  adopt_host_cwd(st);
}

std::string drive_root(int drive) {
  if (drive < 0 || drive >= kDrives) return "";
  return state().root[drive];
}

bool drive_exists(int drive) { return !drive_root(drive).empty(); }

int get_drive() { return state().current; }

// Each drive keeps its own directory, so switching back returns to where that drive was left. Only
// a letter without a root fails.
bool set_drive(int drive) {
  if (!drive_exists(drive)) return false;
  DriveState& st = state();
  st.current = drive;
  // Child programs take their current directory from the host's working folder.
  std::string host = join_host(st.root[drive], st.cwd[drive]);
  if (::chdir(host.c_str()) != 0) {
    // The DOS state holds; only children would start in the old folder.
  }
  return true;
}

// A negative drive means the current one. The result has no letter or leading backslash, so a
// drive at its root gives an empty string.
std::string get_cwd(int drive) {
  DriveState& st = state();
  if (drive < 0) drive = st.current;
  if (drive >= kDrives) return "";
  std::string out;
  for (const auto& c : st.cwd[drive]) {
    if (!out.empty()) out += '\\';
    out += c;
  }
  return out;
}

// Changes the directory of the drive named in the path without making that drive current: with C:
// current, D:\work moves only D. The components are stored in the host's spelling.
bool change_dir(const std::string& dos_path) {
  DosPath p = parse_dos(dos_path);
  std::string host;
  std::vector<std::string> spelled;
  if (!resolve_parts(p, host, &spelled)) return false;
  struct stat sb;
  if (::stat(host.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return false;
  DriveState& st = state();
  st.cwd[p.drive] = spelled;
  if (p.drive == st.current && ::chdir(host.c_str()) != 0) {
    // As in set_drive: the DOS state holds.
  }
  return true;
}

// ---- Paths --------------------------------------------------------------------

std::string full_path(const std::string& dos_path) {
  // The disk is not looked at, so names keep the spelling written and the drive need not exist.
  DosPath p = parse_dos(dos_path);
  if (!p.ok) return "";
  std::string out;
  out += static_cast<char>('A' + p.drive);
  out += ":\\";
  for (size_t i = 0; i < p.parts.size(); ++i) {
    if (i) out += '\\';
    out += p.parts[i];
  }
  return out;
}

bool resolve(const std::string& dos_path, std::string& host_path) {
  return resolve_parts(parse_dos(dos_path), host_path);
}

void split_path(const std::string& dos_path, std::string& dir, std::string& name) {
  size_t cut = dos_path.find_last_of("\\/");
  if (cut == std::string::npos) cut = (dos_path.size() >= 2 && dos_path[1] == ':') ? 1 : std::string::npos;
  if (cut == std::string::npos) {
    dir.clear();
    name = dos_path;
  } else {
    dir = dos_path.substr(0, cut + 1);
    name = dos_path.substr(cut + 1);
  }
}

// ---- Files --------------------------------------------------------------------

FILE* dos_fopen(const std::string& dos_path, const char* mode) {
  std::string host;
  if (!mode || !resolve(dos_path, host)) return nullptr;
  // The letters b and t are dropped and b is added, so rt opens as rb; line ends are left to the
  // text functions below.
  std::string m;
  for (const char* c = mode; *c; ++c)
    if (*c != 'b' && *c != 't') m += *c;
  if (m.empty()) return nullptr;
  struct stat sb;
  if (::stat(host.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) return nullptr;  // DOS opens no folder
  m += 'b';
  return std::fopen(host.c_str(), m.c_str());
}

bool file_exists(const std::string& dos_path) {
  struct stat sb;
  return host_stat(dos_path, sb);
}

bool dir_exists(const std::string& dos_path) {
  struct stat sb;
  return host_stat(dos_path, sb) && S_ISDIR(sb.st_mode);
}

bool readable_file(const std::string& dos_path) {
  std::string host;
  if (!resolve(dos_path, host)) return false;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat sb;
  bool ok = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
  ::close(fd);
  return ok;
}

bool writable_dir(const std::string& dos_path) {
  std::string host;
  struct stat sb;
  if (!resolve(dos_path, host) || ::stat(host.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return false;
  return ::access(host.c_str(), W_OK | X_OK) == 0;
}

int64_t dir_free(const std::string& dos_path) {
  std::string host;
  struct statvfs vs;
  if (!resolve(dos_path, host) || ::statvfs(host.c_str(), &vs) != 0) return -1;
  return static_cast<int64_t>(vs.f_bavail) * static_cast<int64_t>(vs.f_frsize);
}

bool same_file_system(const std::string& dos_a, const std::string& dos_b) {
  struct stat a, b;
  return host_stat(dos_a, a) && host_stat(dos_b, b) && a.st_dev == b.st_dev;
}

LockResult hold_lock(const std::string& dos_path, int& error) {
  error = 0;
  std::string host;
  if (!resolve(dos_path, host)) {
    error = ENOENT;
    return LockResult::Failed;
  }
  // Close-on-exec: a child holding the descriptor would hold the lock past our end.
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return LockResult::Failed;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
  }
  return LockResult::Held;  // the descriptor stays open, and the lock held, until the process ends
}

bool dos_remove(const std::string& dos_path) {
  std::string host;
  struct stat sb;
  // lstat looks at the link itself, so a link to a folder is unlinked and the folder stays.
  if (!resolve(dos_path, host) || ::lstat(host.c_str(), &sb) != 0 || S_ISDIR(sb.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

bool dos_rename(const std::string& from, const std::string& to) {
  std::string hf, ht;
  if (!resolve(from, hf) || !resolve(to, ht)) return false;
  DosPath pf = parse_dos(from), pt = parse_dos(to);
  if (pf.drive != pt.drive) return false;  // DOS renames within one drive only
  struct stat sf, st;
  if (::lstat(hf.c_str(), &sf) != 0) return false;
  // The host's rename would silently replace an existing target, so one is refused unless both
  // names lead to the same file.
  if (::lstat(ht.c_str(), &st) == 0 && !(sf.st_dev == st.st_dev && sf.st_ino == st.st_ino))
    return false;
  return ::rename(hf.c_str(), ht.c_str()) == 0;
}

// Since resolve finds an existing folder whatever its case, DOCS fails where docs exists. Only the
// last component is created, so its parent must be there.
bool dos_mkdir(const std::string& dos_path) {
  std::string host;
  if (!resolve(dos_path, host)) return false;
  return ::mkdir(host.c_str(), 0777) == 0;
}

int64_t file_size(const std::string& dos_path) {
  struct stat sb;
  if (!host_stat(dos_path, sb) || S_ISDIR(sb.st_mode)) return -1;
  return static_cast<int64_t>(sb.st_size);
}

int64_t file_size(FILE* f) {
  if (!f) return -1;
  // Buffered writes have to reach the file first, or fstat would report the old size.
  std::fflush(f);
  struct stat sb;
  if (::fstat(::fileno(f), &sb) != 0) return -1;
  return static_cast<int64_t>(sb.st_size);
}

FileIdentity file_identity(FILE* f) {
  FileIdentity id;
  struct stat sb;
  if (!f || ::fstat(::fileno(f), &sb) != 0) return id;
  id.dev = static_cast<uint64_t>(sb.st_dev);
  id.ino = static_cast<uint64_t>(sb.st_ino);
  id.size = static_cast<int64_t>(sb.st_size);
  id.changed_ns = static_cast<int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
  return id;
}

bool truncate_file(FILE* f, int64_t size) {
  if (!f || size < 0) return false;
  // Flushing first keeps buffered data from being written after the cut. A size past the end
  // extends the file with zero bytes, and the stream position does not move.
  if (std::fflush(f) != 0) return false;
  return ::ftruncate(::fileno(f), static_cast<off_t>(size)) == 0;
}

int64_t disk_free(int dos_drive_number) {
  int drive = dos_drive_number == 0 ? get_drive() : dos_drive_number - 1;
  if (!drive_exists(drive)) return -1;
  // The file system of the drive's current directory, where work files are written:
  // a folder below the root may be a mount of its own (a small /tmp, a USB stick).
  DriveState& st = state();
  struct statvfs vs;
  if (::statvfs(join_host(st.root[drive], st.cwd[drive]).c_str(), &vs) != 0 &&
      ::statvfs(drive_root(drive).c_str(), &vs) != 0)
    return -1;
  return static_cast<int64_t>(vs.f_bavail) * static_cast<int64_t>(vs.f_frsize);
}

namespace {
// The date holds years since 1980, month and day in 7, 4 and 5 bits; the time holds hours, minutes
// and half the seconds in 5, 6 and 5. So 15 March 2024 14:30:45 gives 0x586F and 0x73D6, and the
// odd second is lost.
DosStamp pack_stamp(time_t t) {
  struct tm lt;
  DosStamp s;
  if (!::localtime_r(&t, &lt)) return s;
  int year = lt.tm_year + 1900;
  if (year < 1980) return DosStamp{static_cast<uint16_t>((1 << 5) | 1), 0};  // DOS starts at 1 Jan 1980
  // 127 years after 1980 is the most that 7 bits hold.
  if (year > 2107) year = 2107;
  s.date = static_cast<uint16_t>(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  s.time = static_cast<uint16_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  return s;
}
}  // namespace

bool file_stamp(const std::string& dos_path, DosStamp& stamp) {
  struct stat sb;
  if (!host_stat(dos_path, sb)) return false;
  stamp = pack_stamp(sb.st_mtime);
  return true;
}

// ---- Find first / next ------------------------------------------------------------

namespace {

// DOS compares names in their 8.3 parts: the pattern part "*" takes the rest
// of the part, "?" takes one character or the end of the part.
bool match_part(const std::string& pat, const std::string& name) {
  size_t i = 0;
  for (; i < pat.size(); ++i) {
    char pc = pat[i];
    // Whatever follows the star in this part is ignored, so A*B also accepts AXC.
    if (pc == '*') return true;
    if (pc == '?') continue;
    if (i >= name.size() || upper(pc) != upper(name[i])) return false;
  }
  return i >= name.size();
}

// The last dot divides, so a.tar.gz has the extension gz. A leading dot does not count, which
// leaves .profile whole in the base.
void split_ext(const std::string& n, std::string& base, std::string& ext) {
  if (n == "." || n == "..") {
    base = n;
    ext.clear();
    return;
  }
  size_t dot = n.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    base = n;
    ext.clear();
  } else {
    base = n.substr(0, dot);
    ext = n.substr(dot + 1);
  }
}

struct FoundEntry {
  std::string name;
  uint8_t attrib;
  DosStamp stamp;
  int64_t size;
};

using FoundList = std::vector<FoundEntry>;

// At the end of the list this frees it, so a loop run until false needs no find_close, and further
// calls keep returning false.
bool deliver(FindData& fd) {
  auto* list = static_cast<FoundList*>(fd.state);
  if (!list || fd.next >= list->size()) {
    find_close(fd);
    return false;
  }
  const FoundEntry& e = (*list)[fd.next++];
  fd.name = e.name;
  fd.attrib = e.attrib;
  fd.stamp = e.stamp;
  fd.size = e.size;
  return true;
}

}  // namespace

bool dos_wildcard_match(const std::string& pattern, const std::string& name) {
  // A pattern without a dot has an empty extension part, as DOS's fixed 8.3 form.
  std::string pb, pe, nb, ne;
  // Thus * accepts README but not a.txt, while *.* accepts both, because its second star also
  // matches an empty extension.
  size_t dot = pattern.rfind('.');
  if (dot == std::string::npos) {
    pb = pattern;
  } else {
    pb = pattern.substr(0, dot);
    pe = pattern.substr(dot + 1);
  }
  split_ext(name, nb, ne);
  return match_part(pb, nb) && match_part(pe, ne);
}

// The whole folder is read at once, so files deleted or made during the search do not disturb it.
// On entry fd.state must be null or hold an earlier list, because find_close frees it. A caller
// that stops before the end has to call find_close itself.
bool find_first(const std::string& dos_pattern, uint8_t want_attrib, FindData& fd) {
  find_close(fd);
  std::string dir, pat;
  split_path(dos_pattern, dir, pat);
  if (pat.empty()) return false;
  std::string host_dir;
  // An empty path does not parse, so a bare pattern such as *.TXT searches the current directory
  // through the dot.
  if (!resolve(dir.empty() ? std::string(".") : dir, host_dir)) return false;
  DosPath where = parse_dos(dir.empty() ? std::string(".") : dir);
  bool at_root = where.parts.empty();
  DIR* d = ::opendir(host_dir.c_str());
  if (!d) return false;
  auto list = std::make_unique<FoundList>();
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if ((n == "." || n == "..") && at_root) continue;  // a DOS root has no dot entries
    struct stat sb;
    // stat follows links, so a linked file shows its target's size and date, and a link to nothing
    // is left out.
    if (::stat(join_host(host_dir, {n}).c_str(), &sb) != 0) continue;
    uint8_t attrib = 0;
    if (S_ISDIR(sb.st_mode)) attrib |= ATTR_DIRECTORY;
    else attrib |= ATTR_ARCHIVE;
    if (!(sb.st_mode & S_IWUSR)) attrib |= ATTR_READONLY;
    // Host dot-files stand for DOS hidden files.
    if (n[0] == '.' && n != "." && n != "..") attrib |= ATTR_HIDDEN;
    // As DOS: normal files always; folders and hidden files only when asked for.
    if ((attrib & (ATTR_DIRECTORY | ATTR_HIDDEN)) & ~want_attrib) continue;
    if (!dos_wildcard_match(pat, n)) continue;
    list->push_back({n, attrib, pack_stamp(sb.st_mtime),
                     S_ISDIR(sb.st_mode) ? 0 : static_cast<int64_t>(sb.st_size)});
  }
  ::closedir(d);
  std::sort(list->begin(), list->end(), [](const FoundEntry& a, const FoundEntry& b) {
    return a.name < b.name;  // "." and ".." sort first
  });
  fd.host_dir = host_dir;
  fd.pattern = pat;
  fd.want_attrib = want_attrib;
  fd.next = 0;
  // fd owns the list from here. When nothing matched, deliver finds it empty, frees it and returns
  // false at once.
  fd.state = list.release();
  return deliver(fd);
}

bool find_next(FindData& fd) { return deliver(fd); }

void find_close(FindData& fd) {
  delete static_cast<FoundList*>(fd.state);
  fd.state = nullptr;
  fd.next = 0;
}

// ---- Text mode ------------------------------------------------------------------

int text_getc(FILE* f) {
  int c = std::getc(f);
  if (c == 26) {
    std::ungetc(c, f);  // Ctrl-Z stays: every later read sees the end too
    return EOF;
  }
  if (c == '\r') {
    // CR LF becomes one newline. A CR before anything else is returned as it is, and the byte
    // after it goes back for the next read.
    int n = std::getc(f);
    if (n == '\n') return '\n';
    if (n != EOF) std::ungetc(n, f);
  }
  return c;
}

// A line longer than n - 1 characters comes in pieces: with n 4, abcdef and its newline arrive as
// abc, def and the newline alone.
char* text_gets(char* buf, int n, FILE* f) {
  if (n <= 0) return nullptr;
  int i = 0;
  while (i < n - 1) {
    int c = text_getc(f);
    if (c == EOF) break;
    buf[i++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[i] = '\0';
  return i == 0 ? nullptr : buf;
}

// The newline is dropped. An empty line and a last line without a newline both return true, so
// only the end of the data gives false.
bool text_getline(FILE* f, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    int c = text_getc(f);
    if (c == EOF) return any;
    any = true;
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
}

// Stops at the first byte that fails; those before it have already gone to the stream.
bool text_puts(FILE* f, const std::string& text) {
  for (char c : text)
    if (!text_putc(static_cast<unsigned char>(c), f)) return false;
  return true;
}

// Reverses text_getc: a newline goes out as CR LF.
bool text_putc(int c, FILE* f) {
  if (c == '\n' && std::putc('\r', f) == EOF) return false;
  return std::putc(c, f) != EOF;
}

}  // namespace plat
