// The definition table of the codec: installation, clearing and the shared snapshot.

#include "src/net/XNetWorkMsgDecoder.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "src/core/Error.h"

nlohmann::json XNetWorkMsgDecoder::jarrayList;

namespace {

// The table readers see. Null after Clear (every encode and decode then fails); an empty table
// before the first installation (encoding finds no definition, decoding fails for every id).
struct TableSlot {
    std::mutex lock;
    std::shared_ptr<const MsgDefTable> table = std::make_shared<MsgDefTable>();
    NetLimits limits;
};

TableSlot& Slot() {
    static TableSlot slot;
    return slot;
}

}  // namespace

XNetWorkMsgDecoder::Table XNetWorkMsgDecoder::Snapshot() {
    std::lock_guard guard(Slot().lock);
    return Slot().table;
}

void XNetWorkMsgDecoder::Publish(Table table) {
    // The old table is released outside the lock: a reader still holding it frees it later.
    std::lock_guard guard(Slot().lock);
    Slot().table.swap(table);
}

XNetWorkMsgDecoder::Table XNetWorkMsgDecoder::CurrentTable() {
    return Snapshot();
}

void XNetWorkMsgDecoder::SetLimits(const NetLimits& limits) {
    std::lock_guard guard(Slot().lock);
    Slot().limits = limits;
}

NetLimits XNetWorkMsgDecoder::Limits() {
    std::lock_guard guard(Slot().lock);
    return Slot().limits;
}

void XNetWorkMsgDecoder::InitAllMsgDef() {
    Table current = Snapshot();
    if ((current && !current->Empty()) || jarrayList.is_null()) return;
    std::string error;
    Table built = MsgDefTable::Build(jarrayList, Limits().maxFreeSubMessages, error);
    Publish(std::move(built));
    if (!error.empty()) throw Orvex::Error(error);
}

void XNetWorkMsgDecoder::Clear() {
    Publish(nullptr);
    jarrayList = nullptr;
}

void XNetWorkMsgDecoder::InstallMsgDef(std::string_view text) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw Orvex::Error(std::string("message definitions are not valid JSON: ") + e.what());
    }
    if (doc.is_null()) throw Orvex::Error("message definitions: the document is null");
    // Built whole before anything changes: a rejected document leaves the working table.
    std::string error;
    Table built = MsgDefTable::Build(doc, Limits().maxFreeSubMessages, error);
    if (!error.empty()) throw Orvex::Error(error);
    jarrayList = std::move(doc);
    Publish(std::move(built));
}

bool XNetWorkMsgDecoder::HasMsgDef(std::uint16_t msgID) {
    Table table = Snapshot();
    return table && table->Find(msgID) != nullptr;
}

const MsgDef* XNetWorkMsgDecoder::Definition(const Table& table, std::uint16_t msgID) {
    if (!table) throw Orvex::Error("message definitions have been cleared and not installed again");
    return table->Find(msgID);
}
