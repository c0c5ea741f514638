/*
 * Keeps shared assets in one process-wide map, created on first use and keyed by asset name.
 */
#include "platform/engine/bundle/BuiltinResources.h"

#include <map>
#include <stdexcept>

namespace engine {

namespace {

std::map<std::string, std::shared_ptr<Asset>, std::less<>>& Table() {
    static std::map<std::string, std::shared_ptr<Asset>, std::less<>> table;
    return table;
}

}  // namespace

void BuiltinResources::Register(std::shared_ptr<Asset> asset) {
    if (!asset) throw std::invalid_argument("BuiltinResources::Register: no asset");
    // std::move is only a cast here: the pointer is emptied by the assignment, after Name() has
    // supplied the key.
    Table()[asset->Name()] = std::move(asset);
}

std::shared_ptr<Asset> BuiltinResources::Find(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second;
}

void BuiltinResources::Clear() {
    Table().clear();
}

}  // namespace engine
