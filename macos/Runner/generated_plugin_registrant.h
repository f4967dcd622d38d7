#pragma once
// Registers the desktop plug-ins with the host's plug-in registry.
#include "runtime/channel.h"

// Registers every plug-in once, in a fixed order, each under its own key (its
// class name).
void RegisterGeneratedPlugins(rt::PluginRegistry& registry);
