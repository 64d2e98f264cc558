#pragma once

// Loads a VST3 bundle's shared object directly, as a host does, and hands out
// its factory. Linux bundles only.
#include <dlfcn.h>

#include <string>

#include <pluginterfaces/base/ipluginbase.h>

class Vst3Module
{
public:
    Vst3Module() = default;
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    ~Vst3Module()
    {
        if (handle != nullptr)
        {
            if (auto exitModule = (bool (*)()) dlsym (handle, "ModuleExit"))
                exitModule();
            dlclose (handle);
        }
    }

    bool load (const std::string& bundle)
    {
        const auto name = bundle.substr (bundle.find_last_of ('/') + 1);
        const auto stem = name.substr (0, name.find_last_of ('.'));
        const auto path = bundle + "/Contents/x86_64-linux/" + stem + ".so";

        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            lastError = dlerror();
            return false;
        }

        if (auto entry = (bool (*) (void*)) dlsym (handle, "ModuleEntry"))
            if (! entry (handle))
            {
                lastError = "ModuleEntry failed";
                return false;
            }

        getFactory = (GetFactoryProc) dlsym (handle, "GetPluginFactory");
        if (getFactory == nullptr)
        {
            lastError = "no GetPluginFactory export";
            return false;
        }
        return true;
    }

    // A new reference; the caller releases it.
    Steinberg::IPluginFactory* factory() const { return getFactory != nullptr ? getFactory() : nullptr; }

    // Hosts normally pass their application object; the plug-in must cope
    // without one.
    Steinberg::FUnknown* hostContext() const { return nullptr; }

    const std::string& error() const { return lastError; }

private:
    using GetFactoryProc = Steinberg::IPluginFactory* (*) ();
    void* handle = nullptr;
    GetFactoryProc getFactory = nullptr;
    std::string lastError;
};
