#pragma once
// What the var and file tags ask of the rest of the engine. The engine
// implements these over its window, layer tree, message layers, backlog,
// sound manager, clock and file system; a missing one makes the functions
// that need it do nothing.
#include "vars/text_functions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class IVarClock {
public:
    virtual ~IVarClock() = default;
    // Seconds since 1970-01-01 UTC.
    virtual int64_t unixTime() = 0;
    virtual CCalendarTime localTime(int64_t unixTime) = 0;
};

class IVarWindow {
public:
    virtual ~IVarWindow() = default;
    virtual int32_t screenWidth() = 0;
    virtual int32_t screenHeight() = 0;
    virtual bool isFullscreen() = 0;
    virtual bool isMinimized() = 0;
};

class IVarMessages {
public:
    struct CLayerSize {
        double width = 0;
        double height = 0;
        double lineWidth = 0; // of the current line
    };
    virtual ~IVarMessages() = default;
    // The current message layer, nullopt when there is none.
    virtual std::optional<CLayerSize> currentLayerSize() = 0;
    // One tag text per recorded block of the layer's page record, preceded by
    // the page-start font stack with allFont; nullopt without a page record.
    virtual std::optional<std::vector<std::string>> messageTags(std::string_view id, bool allFont) = 0;
    virtual int32_t backlogSize() = 0;
    // The same for backlog page `page` (0 <= page < backlogSize()).
    virtual std::vector<std::string> backlogTags(int32_t page, bool allFont) = 0;
};

class IVarLayers {
public:
    struct CLayerInfo {
        std::string id;
        double left = 0, top = 0, width = 0, height = 0;
        double alpha = 1;                // 0.0-1.0
        double xscale = 1, yscale = 1;   // 1.0 is 100 %
        double rotate = 0;               // degrees
        int32_t layerMode = 0;
        bool negative = false, grayscale = false, visible = false;
        int32_t colorMultiply = 0;
    };
    virtual ~IVarLayers() = default;
    virtual std::optional<CLayerInfo> layer(std::string_view id) = 0;
    // Every layer of the layer tree in listing order.
    virtual std::vector<CLayerInfo> allLayers() = 0;
};

class IVarSounds {
public:
    struct CSoundState {
        std::string id;
        bool playing = false;
        int32_t gain = 0;
        int32_t pan = 0;
    };
    virtual ~IVarSounds() = default;
    virtual std::optional<CSoundState> sound(std::string_view id) = 0;
    virtual CSoundState music() = 0;
    // Every named sound in id order.
    virtual std::vector<CSoundState> namedSounds() = 0;
};

// What the var tag reads of message layers, layers and sounds; the
// subsystems that own them set their member and must outlive its use.
struct CVarSources {
    IVarMessages* messages = nullptr;
    IVarLayers* layers = nullptr;
    IVarSounds* sounds = nullptr;
};

// A game file open for reading.
class IGameFile {
public:
    virtual ~IGameFile() = default;
    // Bytes read, 0 at the end.
    virtual size_t read(void* buffer, size_t length) = 0;
};

// The engine's game file system: loose files, pack archives, aliases.
class IGameFiles {
public:
    virtual ~IGameFiles() = default;
    // nullptr when the name does not open.
    virtual std::unique_ptr<IGameFile> open(std::string_view name) = 0;
    // Forgets loaded archives and the not-found cache, under their lock.
    virtual void clearCaches() = 0;
};

} // namespace velnora
