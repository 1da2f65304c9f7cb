/*
 * Keeps the open flag so that begin and end each reach the host only once per gesture, whatever
 * order callers use.
 */
#include "ui/controls/ParameterGesture.h"

#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

void ParameterGesture::begin()
{
    if (open)
        return;

    beginGesture (parameter);
    open = true;
}

void ParameterGesture::end()
{
    if (! open)
        return;

    endGesture (parameter);
    open = false;
}

void ParameterGesture::editInsideAGesture (const std::function<void()>& edit)
{
    // Read before begin sets the flag, so only a gesture opened here is closed here.
    const auto ownGesture = ! open;

    if (ownGesture)
        begin();

    edit();

    if (ownGesture)
        end();
}

} // namespace tandrel::ui
