// The LV2 editor entry point hosts load: it stands in front of the editor JUCE builds and
// passes everything straight through, except that it tells the host about parameter values
// the plug-in chose itself. The parameters are control ports, whose values the host owns; a
// change made in the editor or by a program reaches the host only when the editor writes the
// port through the host's write function. The plug-in reports every such change as a
// patch:Set on its event output, which the host hands the editor (ParameterReports).
//
// The wrapped editor's own handle is the one the host sees, so that its idle, resize and
// options interfaces work unchanged; our per-editor data is found by that handle. Hosts call
// an editor from their user-interface thread only.

#include "lv2/ParameterReports.h"
#include "lv2/WrappedBinary.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace
{
using tandrel::lv2::ParameterReports;
using tandrel::lv2::WrappedBinary;

// JUCE numbers the ports: audio inputs, audio outputs, the event input, then the event output.
constexpr uint32_t eventOutputPort = 5;

struct Editor
{
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    ParameterReports reports;
};

std::mutex editorsLock;
std::map<LV2UI_Handle, std::unique_ptr<Editor>> editors;

Editor* findEditor (LV2UI_Handle handle)
{
    const std::lock_guard<std::mutex> lock (editorsLock);
    const auto found = editors.find (handle);
    return found != editors.end() ? found->second.get() : nullptr;
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const auto* wrapped = WrappedBinary::get().editor;

    if (wrapped == nullptr)
        return nullptr;

    auto handle = wrapped->instantiate (wrapped, pluginUri, bundlePath, write, controller, widget, features);

    if (handle == nullptr || write == nullptr)
        return handle;

    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
        {
            const auto& map = *static_cast<const LV2_URID_Map*> ((*feature)->data);
            auto editor = std::make_unique<Editor> (Editor { write, controller, ParameterReports (map, WrappedBinary::get().plugin->URI) });
            const std::lock_guard<std::mutex> lock (editorsLock);
            editors[handle] = std::move (editor);
        }
    }

    return handle;
}

void cleanup (LV2UI_Handle handle)
{
    {
        const std::lock_guard<std::mutex> lock (editorsLock);
        editors.erase (handle);
    }

    WrappedBinary::get().editor->cleanup (handle);
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    if (auto* editor = findEditor (handle); editor != nullptr && port == eventOutputPort && buffer != nullptr
                                            && format == editor->reports.getEventTransfer())
    {
        if (const auto report = editor->reports.read (*static_cast<const LV2_Atom*> (buffer), bufferSize))
            editor->write (editor->controller, report->portIndex, sizeof (float), 0, &report->value);
    }

    if (auto* function = WrappedBinary::get().editor->port_event)
        function (handle, port, bufferSize, format, buffer);
}

const void* extensionData (const char* uri)
{
    const auto* wrapped = WrappedBinary::get().editor;
    return wrapped != nullptr && wrapped->extension_data != nullptr ? wrapped->extension_data (uri) : nullptr;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0 || WrappedBinary::get().editor == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor { WrappedBinary::get().editor->URI, instantiate, cleanup, portEvent, extensionData };
    return &descriptor;
}
