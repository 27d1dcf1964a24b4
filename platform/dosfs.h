// DOS drives, paths and files over the host file system.
// Owns the drive map (setting KX_DRIVES), the current drive and the current
// directory of each drive, DOS path resolution and the file services.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// ---- Drives -----------------------------------------------------------------
// The drive map comes from the environment variable KX_DRIVES, a list of
// letter=host-folder pairs separated by ';', e.g. "C=/srv/kx;D=/media/cdrom".
// Drive C maps to "/" unless the setting says otherwise; unlisted drives do not exist.
// Drives are numbered 0 = A, 1 = B, 2 = C, ...
void set_drive_map(const std::string& map_text);  // replaces the map (tests); "" = defaults
std::string drive_root(int drive);            // host folder of a drive, "" when unmapped
bool drive_exists(int drive);

// At start the current drive and directory come from the host's working folder:
// the drive whose host folder holds it (the longest such root wins), and the
// path below that root. A working folder outside every drive leaves drive C
// current at its root.
int get_drive();
bool set_drive(int drive);
// Current directory of a drive (0 = A; -1 = current drive) as DOS shows it,
// without drive and leading '\': "" for the root, "KXFORGE\SUB" below it.
std::string get_cwd(int drive = -1);
bool change_dir(const std::string& dos_path);  // as DOS CD: may name a drive; does not change drive

// ---- Paths ------------------------------------------------------------------
// A DOS path: optional "X:", '\' (or '/') separators, relative to the drive's
// current directory unless it starts with '\'. "." and ".." are honoured, and
// ".." never climbs above the drive's root. Each component is matched against
// the host folder without regard to case, an exact match first.
//
// Full DOS form, upper case drive: "C:\KXFORGE\X.VJD".
std::string full_path(const std::string& dos_path);
// Host path of a DOS path. Components that do not exist keep the spelling written,
// so the result can be used to create them. Returns false when the drive is
// unmapped or the path is empty.
bool resolve(const std::string& dos_path, std::string& host_path);
// Splits "C:\A\B.TXT" into "C:\A\" and "B.TXT" (no I/O).
void split_path(const std::string& dos_path, std::string& dir, std::string& name);

// ---- Files --------------------------------------------------------------------
// fopen over a DOS path. The host stream is always binary; mode letters are those
// of C ("r", "w", "a", "r+", "w+", "a+", with "b" or "t" ignored). Creating a file
// whose name exists in another case reuses that file. nullptr on failure.
FILE* dos_fopen(const std::string& dos_path, const char* mode);

bool file_exists(const std::string& dos_path);       // a file or a directory
bool dir_exists(const std::string& dos_path);
bool dos_remove(const std::string& dos_path);        // files only
bool dos_rename(const std::string& from, const std::string& to);  // fails when `to` exists, as DOS
bool dos_mkdir(const std::string& dos_path);
int64_t file_size(const std::string& dos_path);      // -1 when missing
// What a build can check before it touches anything: a plain file that this process
// can open for reading (a folder or a device named as a file is none), a folder it can
// create files in (a read-only mount is not), and the free bytes of the file system
// that holds a folder (a folder can be a mount of its own, so the drive's figure is not
// enough), -1 when it cannot be asked. same_file_system: both paths exist and one file
// system holds them, so that their needs add up.
bool readable_file(const std::string& dos_path);
bool writable_dir(const std::string& dos_path);
int64_t dir_free(const std::string& dos_path);
bool same_file_system(const std::string& dos_a, const std::string& dos_b);
int64_t file_size(FILE* f);                          // size of an open stream, -1 on failure
bool truncate_file(FILE* f, int64_t size);           // cuts (or extends) an open stream's file
// One state of an open stream's file: device, inode, size and last change to the
// nanosecond, so that a file rewritten (or another file opened in its place) differs.
struct FileIdentity {
  uint64_t dev = 0, ino = 0;
  int64_t size = -1, changed_ns = 0;
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && changed_ns == o.changed_ns;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};
FileIdentity file_identity(FILE* f);                 // size -1 for no stream
// Block transfers at an absolute offset of an open stream's file, past its buffer
// and without moving its position, so that several threads can share one stream
// (which then must hold no buffered data). read_at returns the bytes read (fewer
// only at the end of the file), -1 on failure; write_at writes all n or fails.
int64_t read_at(FILE* f, void* buf, size_t n, int64_t offset);
bool write_at(FILE* f, const void* buf, size_t n, int64_t offset);
// Free bytes on the file system of a drive's current directory (0 = default drive, 1 = A,
// 2 = B, 3 = C as DOS counts), -1 when the drive is invalid.
int64_t disk_free(int dos_drive_number);

// One instance at a time: an exclusive advisory lock (flock) on the file, created when
// missing, held until the process ends; the kernel lets go of it however the process
// ends, so a killed holder leaves no stale lock. Busy: another process holds it.
// Failed: the file cannot be opened (error holds the errno).
enum class LockResult { Held, Busy, Failed };
LockResult hold_lock(const std::string& dos_path, int& error);

// DOS packed date and time of a file's last change (local time).
// date = (year - 1980) << 9 | month << 5 | day; time = hour << 11 | minute << 5 | second / 2.
struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};
bool file_stamp(const std::string& dos_path, DosStamp& stamp);

// ---- Find first / next ------------------------------------------------------------
// DOS attribute bits.
enum : uint8_t { ATTR_READONLY = 0x01, ATTR_HIDDEN = 0x02, ATTR_SYSTEM = 0x04,
                 ATTR_VOLUME = 0x08, ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20 };

struct FindData {
  std::string name;     // host name as found (DOS programs see it as written)
  uint8_t attrib = 0;
  DosStamp stamp;
  int64_t size = 0;
  // search state
  std::string host_dir;
  std::string pattern;
  uint8_t want_attrib = 0;
  size_t next = 0;
  void* state = nullptr;
};
// Wildcards as DOS: '*' and '?' within the 8.3 name and extension parts, matched
// without regard to case. Directories are returned only when want_attrib has
// ATTR_DIRECTORY; "." and ".." are listed for non-root directories, as DOS does.
// Returns false when nothing (more) matches; find_close frees the state
// (find_first/find_next free it themselves once they return false).
bool find_first(const std::string& dos_pattern, uint8_t want_attrib, FindData& fd);
bool find_next(FindData& fd);
void find_close(FindData& fd);
bool dos_wildcard_match(const std::string& pattern, const std::string& name);

// ---- Text mode -----------------------------------------------------------------
// DOS text mode over a binary stream: reading turns CR LF into LF (a lone LF is taken
// as is) and stops at Ctrl-Z (26), which stays unread so that every later read also
// sees the end; writing turns each LF into CR LF.
int text_getc(FILE* f);                              // EOF at end or Ctrl-Z
// fgets in text mode: at most n-1 bytes, keeps the '\n', returns nullptr at end.
char* text_gets(char* buf, int n, FILE* f);
// One line without its line end; false at end of file (a last line without LF is returned).
bool text_getline(FILE* f, std::string& line);
bool text_puts(FILE* f, const std::string& text);   // '\n' written as CR LF
bool text_putc(int c, FILE* f);

}  // namespace plat
