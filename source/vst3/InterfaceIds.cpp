// The interface ids this entry compares and hands out, defined once here as the SDK's
// headers do when INIT_CLASS_IID is set (the SDK's own .cpp files are not built).
#define INIT_CLASS_IID

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
