/*
 * Wraps the framework's plug-in factory. Factory and class information pass straight through, and
 * createInstance for an audio-effect class builds the component through the wrapped factory and
 * hands the host a GuardedComponent around it. Factory levels 2 and 3 are queried once in the
 * constructor and kept for the factory's life, and queryInterface offers only the levels that are
 * present. The factory starts with one reference and deletes itself on its last release.
 */
#include "vst3/GuardedFactory.h"
#include "vst3/GuardedComponent.h"

#include <cstring>

namespace tandrel::vst3
{

using namespace Steinberg;

namespace
{
    bool sameId (const char* a, const char* b) noexcept
    {
        return std::memcmp (a, b, sizeof (TUID)) == 0;
    }

    template <typename Interface>
    Interface* queryWrapped (FUnknown& object)
    {
        void* found = nullptr;
        // On success the pointer carries a reference of its own, which the caller must release;
        // nullptr means the object lacks the interface.
        return object.queryInterface (Interface::iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
    }
} // namespace

GuardedFactory::GuardedFactory (IPluginFactory& wrappedFactory)
    : factory (wrappedFactory),
      factory2 (queryWrapped<IPluginFactory2> (wrappedFactory)),
      factory3 (queryWrapped<IPluginFactory3> (wrappedFactory))
{
}

GuardedFactory::~GuardedFactory()
{
    // Drops the references queryWrapped took in the constructor, then the caller's reference
    // handed over with the factory.
    if (factory3 != nullptr)
        factory3->release();

    if (factory2 != nullptr)
        factory2->release();

    factory.release();
}

tresult PLUGIN_API GuardedFactory::queryInterface (const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    // Only the levels the wrapped factory offers.
    if (sameId (interfaceId, FUnknown::iid) || sameId (interfaceId, IPluginFactory::iid)
        || (factory2 != nullptr && sameId (interfaceId, IPluginFactory2::iid))
        || (factory3 != nullptr && sameId (interfaceId, IPluginFactory3::iid)))
    {
        addRef();
        *object = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API GuardedFactory::addRef()
{
    return ++referenceCount;
}

uint32 PLUGIN_API GuardedFactory::release()
{
    const auto remaining = --referenceCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API GuardedFactory::getFactoryInfo (PFactoryInfo* info) { return factory.getFactoryInfo (info); }
int32 PLUGIN_API GuardedFactory::countClasses() { return factory.countClasses(); }
tresult PLUGIN_API GuardedFactory::getClassInfo (int32 index, PClassInfo* info) { return factory.getClassInfo (index, info); }

tresult PLUGIN_API GuardedFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    // The levels 2 and 3 methods report kNotImplemented when the wrapped factory lacks that level.
    return factory2 != nullptr ? factory2->getClassInfo2 (index, info) : kNotImplemented;
}

tresult PLUGIN_API GuardedFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    return factory3 != nullptr ? factory3->getClassInfoUnicode (index, info) : kNotImplemented;
}

tresult PLUGIN_API GuardedFactory::setHostContext (FUnknown* context)
{
    return factory3 != nullptr ? factory3->setHostContext (context) : kNotImplemented;
}

tresult PLUGIN_API GuardedFactory::createInstance (FIDString classId, FIDString interfaceId, void** object)
{
    // Null arguments and classes that are not audio effects, such as edit controllers, are left
    // entirely to the wrapped factory.
    if (object == nullptr || classId == nullptr || interfaceId == nullptr || ! isAudioComponentClass (classId))
        return factory.createInstance (classId, interfaceId, object);

    *object = nullptr;
    void* created = nullptr;

    // The component is always created as IComponent, whatever id the host asked for, so that both
    // interfaces can be found on it. A success that returns no object is reported as kResultFalse.
    if (const auto result = factory.createInstance (classId, Vst::IComponent::iid, &created); result != kResultOk || created == nullptr)
        return result == kResultOk ? kResultFalse : result;

    auto* component = static_cast<Vst::IComponent*> (created);
    auto* processor = queryWrapped<Vst::IAudioProcessor> (*component);

    if (processor == nullptr)
    {
        // Not a processor after all: nothing to guard.
        const auto result = component->queryInterface (interfaceId, object);
        component->release();
        return result;
    }

    // The wrapper takes references of its own, so the references from creation and queryWrapped
    // are dropped at once.
    auto* guarded = new GuardedComponent (*component, *processor);
    processor->release();
    component->release();

    const auto result = guarded->queryInterface (interfaceId, object);
    // Dropping the wrapper's initial reference leaves the host's reference as the only one; if the
    // host's query failed, this deletes the wrapper.
    guarded->release();
    return result;
}

bool GuardedFactory::isAudioComponentClass (FIDString classId)
{
    // Scans every class the factory lists. An id with no matching class does not count as audio.
    for (int32 index = 0; index < factory.countClasses(); ++index)
    {
        PClassInfo info {};

        if (factory.getClassInfo (index, &info) == kResultOk && sameId (info.cid, classId))
            return std::strncmp (info.category, kVstAudioEffectClass, sizeof (info.category)) == 0;
    }

    return false;
}

} // namespace tandrel::vst3
