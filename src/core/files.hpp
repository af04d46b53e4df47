// Files and folders: the installation and per-user data folders, and writes that another run
// or process may read, done atomically so a failure never leaves a torn file behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vortana {

// The executable's folder (assets/ and Kayitlar/ live beside it). Tests point it elsewhere.
std::string install_dir();
void set_install_dir_override(std::optional<std::string> dir);

// $XDG_DATA_HOME/vortana when that is an absolute path, else ~/.local/share/vortana.
std::string user_data_dir();

// Joins two path pieces with one separator.
std::string join_path(std::string_view a, std::string_view b);

// The whole file; none when it cannot be read or names a folder.
std::optional<std::string> read_file(const std::string& path);
bool file_exists(const std::string& path);
bool dir_exists(const std::string& path);

// Creates the folder and its missing parents; true when it exists afterwards.
bool make_dirs(const std::string& path, std::string* error = nullptr);

// Where an atomic write stopped.
enum class WriteStage { done, open, write, rename };

// Who may read a written file. An owner-only file is created with mode 0600 when it is opened
// (a stale temporary file is removed first, so no earlier mode survives), never chmod-ed later.
enum class FileAccess { shared, owner_only };

// Writes path + ".tmp", flushes it to disk and renames it over path. On any failure the old
// file is left byte-identical, the temporary file is removed and false is returned.
bool write_file_atomic(const std::string& path, std::string_view data, std::string* error = nullptr,
                       WriteStage* stage = nullptr, FileAccess access = FileAccess::shared);
// The temporary file write_file_atomic writes beside path.
std::string atomic_temp_path(const std::string& path);
// Removes the temporary file that a process killed inside write_file_atomic left beside path;
// true when no such file is left (a folder of that name is not ours and stays). Owners of an
// atomically written file call it before they load or save it.
bool remove_stale_temp(const std::string& path, std::string* error = nullptr);

// Called after every change the functions here make to the files (a written, copied, renamed or
// removed file, a new folder): web builds copy the changes into the browser's storage from it.
// One listener at a time; null removes it.
using FilesChangedListener = void (*)();
void set_files_changed_listener(FilesChangedListener listener);

bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr);
bool rename_file(const std::string& from, const std::string& to, std::string* error = nullptr);
// True when the file is gone afterwards (also when it never existed).
bool remove_file(const std::string& path, std::string* error = nullptr);

}  // namespace vortana
