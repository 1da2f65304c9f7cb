#pragma once

namespace tandrel
{

/**
    What the VST3 entry (source/vst3) tells the processor once a host's setState has returned.
    Plain C++, shared by the two binaries: the entry asks the framework's component for it by
    the interface id below, and the component hands out the processor's implementation. It
    is no counted object: the processor outlives every call, and nobody releases it.
*/
class StateRestoreNotice
{
public:
    /** Compared byte for byte with the id a queryInterface call names. */
    static constexpr char interfaceId[16] { 'T', 'a', 'n', 'd', 'r', 'e', 'l', '.',
                                            'R', 'e', 's', 't', 'o', 'r', 'e', 'd' };

    /** The host's setState has returned: the framework takes the plug-in's announcements to the
        host again. */
    virtual void stateRestoreFinished() = 0;

protected:
    ~StateRestoreNotice() = default;
};

} // namespace tandrel
