#pragma once
// Assets that ship with the application rather than in a bundle (the runner registers them at
// start-up), looked up by name. One table per process, like the engine's other built-ins; main
// thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/bundle/Asset.h"

namespace engine {

class BuiltinResources {
public:
    // Adds or replaces the asset under its name. The table keeps a share of it.
    static void Register(std::shared_ptr<Asset> asset);
    // The asset of that exact name, or null.
    static std::shared_ptr<Asset> Find(std::string_view name);
    // As above, but null unless the asset has T's type.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view name) {
        auto asset = Find(name);
        return asset && asset->Type() == T::kType ? std::static_pointer_cast<T>(asset) : nullptr;
    }
    // Forgets every asset (for tests and shutdown).
    static void Clear();
};

}  // namespace engine
