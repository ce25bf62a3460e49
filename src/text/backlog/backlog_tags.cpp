/*
 * Registers three script tags that apply a script block's parameters to the CBackLog given at
 * registration. backlog sets the page-mode settings, makes sure a message layer of the chosen name
 * is selected once, sets the current layer's backlog icon, replaces the hidden-layer set and can
 * clear pages. writebacklog sets rp's default. backloglayer sets scroll-mode settings, binds or
 * unbinds, and writes the page count, displayed range, scroll max and one page's annotation and
 * offset into script variables named by its parameters.
 */
#include "text/backlog/backlog_tags.h"

#include "base/encoding.h"
#include "tag/tag_context.h"
#include "text/backlog/back_log.h"
#include "text/message/message_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velnora {

namespace {

// On when neither empty nor "0".
bool onWhenSet(const CScriptBlock& block, const std::string& name)
{
    const std::string& value = block.param(name);
    // Any other text, "false" included, counts as on.
    return !value.empty() && value != "0";
}

// Comma-separated names, stepping over multibyte characters.
std::vector<std::string> splitNames(const std::string& text)
{
    // "a,,b" gives "a", "", "b", and a trailing comma gives an empty last name. Only a single-byte
    // comma splits, so a comma byte inside a multibyte character does not.
    std::vector<std::string> names;
    if (text.empty())
        return names;
    const ENCODING encoding = processEncodingFallback();
    std::string name;
    for (size_t pos = 0; pos < text.size();) {
        // At least one byte is consumed, so a zero length from charLength cannot stall the loop.
        const size_t length = std::max<size_t>(1, charLength(text, pos, encoding));
        if (length == 1 && text[pos] == ',') {
            names.push_back(std::move(name));
            name.clear();
        } else {
            name.append(text, pos, length);
        }
        pos += length;
    }
    names.push_back(std::move(name));
    return names;
}

int32_t truncated(float value)
{
    // The limit is the largest float below 2^31. NaN, infinities and larger magnitudes give 0;
    // other values truncate toward zero, so -280.7 gives -280.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f)
        return 0;
    return static_cast<int32_t>(value);
}

void backlogTag(CBackLog& backlog, const CScriptBlock& block)
{
    CBacklogSettings& state = backlog.settings();
    // Requires attach to have run.
    CMessageFlow& messages = *backlog.messages();
    state.allowed = block.flag("allow", true);
    if (block.has("includefont"))
        state.includeFonts = block.flag("includefont", true);
    if (block.has("messagelayer")) {
        const std::string& name = block.param("messagelayer");
        state.layer = name;
        // When no layer of that name is found, it is selected once with LAYERED_KEEP and the
        // previous current layer is selected back.
        if (!messages.findLayer(name)) {
            const std::string current = messages.currentName();
            messages.selectMessageLayer(name, CMessageFlow::LAYERED_KEEP);
            messages.selectMessageLayer(current, CMessageFlow::LAYERED_KEEP);
        }
    }
    // With no layer parameter, the icon is set to an empty name.
    messages.setBacklogIcon(messages.currentName(), block.has("layer") ? block.param("layer") : std::string());
    if (block.has("hide")) {
        // A set: byte order, each name once.
        std::vector<std::string> names = splitNames(block.param("hide"));
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        state.hiddenLayers = std::move(names);
    }
    if (block.flag("clear"))
        backlog.clearPages();
}

void writeBacklogTag(CBackLog& backlog, const CScriptBlock& block)
{
    backlog.settings().writeDefault = block.flag("mode");
}

void backlogLayerTag(ITagContext& engine, CBackLog& backlog, const CScriptBlock& block)
{
    CBacklogSettings& state = backlog.settings();
    CVelnoraVariables& variables = engine.variables();
    // The parameter's value names the variable; an absent or empty value writes nothing.
    const auto setVariable = [&](const char* parameter, int32_t value) {
        if (block.has(parameter) && !block.param(parameter).empty())
            variables.setInt(block.param(parameter), value);
    };
    if (block.has("id"))
        state.layer = block.param("id");
    // Unlike writebacklog's mode, only empty and "0" turn it off.
    if (block.has("write"))
        state.writeDefault = onWhenSet(block, "write");
    if (block.has("includefont"))
        state.includeFonts = onWhenSet(block, "includefont");
    // bind uses the layer id set just above in the same tag.
    if (block.has("bind")) {
        if (block.flag("bind", true))
            backlog.bind(state.layer);
        else
            backlog.unbind(state.layer);
    }
    // Pages are cleared only while no scroll layout is active.
    if (block.has("clear") && backlog.displayedPageMin() == -1)
        backlog.clearPages();
    setVariable("get_page_size", backlog.pageCount());
    // After a bind in this same tag the range is still -1, because the layout happens at the next
    // prepareContent.
    setVariable("get_displayed_page_min", backlog.displayedPageMin());
    setVariable("get_displayed_page_max", backlog.displayedPageMax());
    setVariable("get_scroll_max", truncated(backlog.scrollMax()));
    if (block.has("page")) {
        const int32_t page = block.intParam("page");
        // A page number out of range writes neither the annotation nor the offset.
        if (page >= 0 && page < backlog.pageCount()) {
            const CBackLog::CPage& entry = backlog.pages()[static_cast<size_t>(page)];
            if (block.has("get_page_annotation") && !block.param("get_page_annotation").empty())
                variables.setString(block.param("get_page_annotation"), entry.annotation);
            setVariable("get_page_offset", truncated(entry.pageOffset));
        }
    }
    // Margins take effect at the next firstLayout, not on the current layout.
    if (block.has("set_margin_top"))
        backlog.setMarginTop(static_cast<float>(block.numberParam("set_margin_top")));
    if (block.has("set_margin_middle"))
        backlog.setMarginMiddle(static_cast<float>(block.numberParam("set_margin_middle")));
    if (block.has("set_margin_bottom"))
        backlog.setMarginBottom(static_cast<float>(block.numberParam("set_margin_bottom")));
}

} // namespace

void registerBacklogTags(ITagContext& engine, CBackLog& backlog)
{
    CTagRegistry& tags = engine.registry();
    ITagContext* e = &engine;
    CBackLog* b = &backlog;
    // The bool argument is ignored; the tags keep raw pointers, so the backlog and engine must
    // outlive the registry.
    tags.add("backlog", [b](CScriptBlock& block, bool) { backlogTag(*b, block); });
    tags.add("writebacklog", [b](CScriptBlock& block, bool) { writeBacklogTag(*b, block); });
    tags.add("backloglayer", [e, b](CScriptBlock& block, bool) { backlogLayerTag(*e, *b, block); });
}

} // namespace velnora
