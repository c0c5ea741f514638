#pragma once
// The settings store: named integer, float and text values that persist across runs, kept in
// one SQLite file in the writable data directory.
//
// Durability: every Set/Delete is its own transaction, committed with synchronous=FULL on a
// write-ahead log, so a value is on disk once the call returns and a crash or kill of the
// process loses nothing written before it.
//
// Types: a key holds one value at a time. Writing a key with another type replaces the old
// value; reading a key as a type other than the one it holds gives "absent" (std::nullopt), the
// same as a key that was never written. Callers that want the framework's absent results
// (-1 for numbers, none for text) apply them themselves.
//
// Threads: one instance may be used from any thread; calls are serialised by its own lock.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Opening a store, or a read or write on it, failed (unreadable file, not a database, disk
// full, store not open). The message names the file and SQLite's reason; never a value.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const std::string& message) : std::runtime_error(message) {}
};

class Settings {
public:
    // A closed store; every operation except Open/Close/IsOpen throws SettingsError until Open.
    Settings();
    // Opens (creating if needed) the store file at `file`; see Open.
    explicit Settings(const std::filesystem::path& file);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Opens the store file, creating it and its missing parent directories. A store that was
    // open is closed first. Throws SettingsError when the file cannot be opened or is not a
    // settings store.
    void Open(const std::filesystem::path& file);
    // Closes the file; a no-op when closed. Everything written is already durable.
    void Close();
    bool IsOpen() const;
    // The path given to Open, or empty when closed.
    std::filesystem::path Path() const;

    // Store `value` under `key`, replacing whatever the key held (of any type).
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // The value under `key`, or nullopt when the key is absent or holds another type.
    std::optional<std::int32_t> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;

    // Whether `key` holds a value of any type.
    bool HasKey(std::string_view key) const;
    // Removes `key`; a no-op for an absent key.
    void DeleteKey(std::string_view key);
    // Removes every key.
    void DeleteAll();
    // Every write is durable when it returns, so this only folds the write-ahead log back into
    // the main file (a passive checkpoint) so that the main file alone is complete.
    void Save();

    // The engine-wide store that the runner points at the data directory; null until set.
    // Not owned: the setter keeps the store alive while it is current (a store destroyed while
    // current stops being current). Any thread may call.
    static Settings* Current();
    static void SetCurrent(Settings* settings);

private:
    enum class Kind : int { Int = 1, Float = 2, Text = 3 };

    void CloseLocked();
    void RequireOpen() const;
    [[noreturn]] void Fail(std::string_view what) const;
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    // Runs the select for `key`; true with the statement on its row when the key holds `kind`.
    bool SelectKind(std::string_view key, Kind kind) const;
    // Binds key and kind, lets `bindValue` bind parameter 3, and commits the write.
    template <typename BindValue>
    void Upsert(std::string_view key, Kind kind, BindValue bindValue);

    mutable std::mutex m_mutex;
    std::filesystem::path m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_deleteAll = nullptr;
};

}  // namespace engine
