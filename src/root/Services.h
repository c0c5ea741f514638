#pragma once
// The composition root's services: the one object that knows every subsystem and installs, for
// its lifetime, the hooks through which lower subsystems reach higher ones. The runner creates
// one before the start scene; a test that runs the framework across subsystems builds one in
// its fixture. Creating it installs, destroying it removes (one at a time; main thread):
//  - the start-up command under "StartUp" (it adds the managers of every subsystem);
//  - the registration of the framework's classes for every new script runtime;
//  - the asset layer's unload of unreferenced assets in Util::ClearMemory;
//  - the UI's pool node ("Gamepool") as the parent of pooled instances.

namespace Orvex {

class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
};

}  // namespace Orvex
