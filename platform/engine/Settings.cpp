/*
 * Keeps typed key-value settings in an SQLite file through one connection and four prepared
 * statements. Open creates the table and prepares the statements; each read or write then takes
 * the mutex, checks that the store is open, binds and steps its statement, and resets it on the
 * way out. The three setters share Upsert, and the typed getters share SelectKind, which compares
 * the stored kind with the one asked for. Failures are thrown as SettingsError, while an absent
 * key or a value of another kind reads as an empty optional.
 */
#include "platform/engine/Settings.h"

#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <system_error>

namespace engine {

namespace {

// Not an owner: whoever calls SetCurrent keeps the store alive, and the store's destructor clears
// the pointer.
std::atomic<Settings*> g_current{nullptr};

// The value column has no declared type, so SQLite keeps each value exactly as bound (no
// affinity turns the text "12" into a number); the kind column says what the caller wrote.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT kind, value FROM settings WHERE key = ?1";
// Replaces the whole row, kind included, so a key holds one type at a time: after SetInt and then
// SetString on the same key, GetInt returns nothing.
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO settings (key, kind, value) VALUES (?1, ?2, ?3)";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

// A prepared statement is reused for the store's lifetime; this hands it back clean however
// the step ends.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    // Callers declare this after their lock_guard, so the reset runs first, still under the mutex.
    // Without it, a SELECT stopped on its row would keep its read transaction open and the next
    // bind would be refused.
    ~ResetOnExit() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* m_stmt;
};

// A null pointer would bind SQL NULL, so an empty key or text needs a real (empty) string.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLite takes the length as an int here, so a longer text is refused before the cast could
    // cut it.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view need not outlive the
    // call.
    return sqlite3_bind_text(stmt, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Leaves the store closed; reads and writes throw until Open succeeds.
Settings::Settings() = default;

// If Open throws, the destructor does not run for this object, but Open has already released its
// handles.
Settings::Settings(const std::filesystem::path& file) {
    Open(file);
}

Settings::~Settings() {
    std::lock_guard lock(m_mutex);
    CloseLocked();
    Settings* self = this;
    // Clears the global only if it still points here, so destroying an older store does not unset
    // a newer one.
    g_current.compare_exchange_strong(self, nullptr);
}

// Closes any store opened earlier, even if the new one then fails, so after an exception the
// object is closed.
void Settings::Open(const std::filesystem::path& file) {
    std::lock_guard lock(m_mutex);
    CloseLocked();
    // Set before anything can fail, because Fail puts the path in its message.
    m_path = file;
    try {
        if (file.has_parent_path()) {
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            if (ec) Fail("cannot create its directory (" + ec.message() + ")");
        }
        // NOMUTEX drops SQLite's own connection lock; m_mutex takes its place, so m_db and the
        // statements must be used only while it is held.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        // A failed open can still leave a handle in m_db: Fail reads the error text from it, and
        // the catch block closes it.
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) Fail("cannot open");
        // Another process (a second client, a test's child) may hold the write lock briefly.
        sqlite3_busy_timeout(m_db, 5000);
        // With the log, a commit is one append plus fsync; FULL makes that fsync part of every
        // commit, which is what lets a caller treat a returned Set as durable.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        // Must come before the Prepare calls, which fail when the table does not exist.
        Exec(kSchema);
        m_select = Prepare(kSelect);
        m_upsert = Prepare(kUpsert);
        m_delete = Prepare(kDelete);
        m_deleteAll = Prepare(kDeleteAll);
    } catch (...) {
        // The Locked variant, because this thread already holds m_mutex and std::mutex cannot be
        // taken twice.
        CloseLocked();
        throw;
    }
}

void Settings::Close() {
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

bool Settings::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

std::filesystem::path Settings::Path() const {
    std::lock_guard lock(m_mutex);
    return m_db != nullptr ? m_path : std::filesystem::path();
}

// Needs m_mutex held. Also works on a partly opened or already closed store, since finalizing a
// null statement does nothing; the pointers are nulled so that a second call finds nothing to
// release.
void Settings::CloseLocked() {
    for (sqlite3_stmt** stmt : {&m_select, &m_upsert, &m_delete, &m_deleteAll}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Settings::RequireOpen() const {
    if (m_db == nullptr) throw SettingsError("settings store is not open");
}

// Call it right after the failing SQLite call, since sqlite3_errmsg describes the most recent one.
// Before the database is opened, the message carries only the path and the given text.
void Settings::Fail(std::string_view what) const {
    std::string message = "settings store " + m_path.string() + ": " + std::string(what);
    if (m_db != nullptr) message += ": " + std::string(sqlite3_errmsg(m_db));
    throw SettingsError(message);
}

void Settings::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot set up");
}

// A file that already has a settings table with other columns is caught here: CREATE TABLE IF NOT
// EXISTS leaves that table as it is, and preparing against the expected columns then fails.
sqlite3_stmt* Settings::Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        Fail("not a settings store");
    }
    return stmt;
}

// bindValue fills parameter 3 and returns SQLite's result code. No explicit transaction is open,
// so the step that returns SQLITE_DONE has also committed the row.
template <typename BindValue>
void Settings::Upsert(std::string_view key, Kind kind, BindValue bindValue) {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_upsert);
    if (BindText(m_upsert, 1, key) != SQLITE_OK ||
        sqlite3_bind_int(m_upsert, 2, static_cast<int>(kind)) != SQLITE_OK ||
        bindValue(m_upsert) != SQLITE_OK) {
        Fail("cannot bind a write");
    }
    if (sqlite3_step(m_upsert) != SQLITE_DONE) Fail("write failed");
}

void Settings::SetInt(std::string_view key, std::int32_t value) {
    Upsert(key, Kind::Int, [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

void Settings::SetFloat(std::string_view key, float value) {
    // SQLite stores a NaN as NULL; the kind column still says float, and the read maps it back.
    Upsert(key, Kind::Float, [value](sqlite3_stmt* s) {
        // Every float fits a double exactly, so GetFloat's cast back gives the same value.
        return sqlite3_bind_double(s, 3, static_cast<double>(value));
    });
}

void Settings::SetString(std::string_view key, std::string_view value) {
    Upsert(key, Kind::Text, [value](sqlite3_stmt* s) { return BindText(s, 3, value); });
}

// Needs the lock held and a ResetOnExit in the caller. On true, the statement is left standing on
// the row, so the caller can read the value from column 1. False means either no such key or
// another kind.
bool Settings::SelectKind(std::string_view key, Kind kind) const {
    if (BindText(m_select, 1, key) != SQLITE_OK) Fail("cannot bind a read");
    const int rc = sqlite3_step(m_select);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) Fail("read failed");
    return sqlite3_column_int(m_select, 0) == static_cast<int>(kind);
}

std::optional<std::int32_t> Settings::GetInt(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_select);
    if (!SelectKind(key, Kind::Int) || sqlite3_column_type(m_select, 1) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    const sqlite3_int64 value = sqlite3_column_int64(m_select, 1);
    // An integer outside 32 bits, such as 3000000000, reads as absent instead of being cut to a
    // wrong number.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<float> Settings::GetFloat(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_select);
    if (!SelectKind(key, Kind::Float)) return std::nullopt;
    switch (sqlite3_column_type(m_select, 1)) {
        case SQLITE_FLOAT:
            return static_cast<float>(sqlite3_column_double(m_select, 1));
        case SQLITE_NULL:
            return std::nanf("");
        default:
            return std::nullopt;
    }
}

std::optional<std::string> Settings::GetString(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_select);
    if (!SelectKind(key, Kind::Text) || sqlite3_column_type(m_select, 1) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 1));
    // The byte count, not a terminator, sets the length, so text with embedded zero bytes comes
    // back whole. The string is built before the reset, which ends the life of SQLite's pointer.
    const int size = sqlite3_column_bytes(m_select, 1);
    return std::string(text != nullptr ? text : "", static_cast<std::size_t>(size));
}

// True for a key of any kind, so a typed getter may still return nothing for it.
bool Settings::HasKey(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_select);
    if (BindText(m_select, 1, key) != SQLITE_OK) Fail("cannot bind a read");
    const int rc = sqlite3_step(m_select);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("read failed");
    return rc == SQLITE_ROW;
}

// Deleting an absent key also ends in SQLITE_DONE and is not an error.
void Settings::DeleteKey(std::string_view key) {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_delete);
    if (BindText(m_delete, 1, key) != SQLITE_OK) Fail("cannot bind a delete");
    if (sqlite3_step(m_delete) != SQLITE_DONE) Fail("delete failed");
}

void Settings::DeleteAll() {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    ResetOnExit reset(m_deleteAll);
    if (sqlite3_step(m_deleteAll) != SQLITE_DONE) Fail("delete failed");
}

// Moves logged commits into the main database file as far as possible without waiting for others.
// Returned writes do not depend on it, since each one is synced to the log at commit.
void Settings::Save() {
    std::lock_guard lock(m_mutex);
    RequireOpen();
    // A busy reader only stops the checkpoint early; the data is safe in the log either way.
    const int rc =
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) Fail("checkpoint failed");
}

// Null until SetCurrent is called, and again once the current store is destroyed.
Settings* Settings::Current() {
    return g_current.load();
}

void Settings::SetCurrent(Settings* settings) {
    g_current.store(settings);
}

}  // namespace engine
