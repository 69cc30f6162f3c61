/*
 * Ties two video device classes to the names the object factory knows them by.
 */
#include "devices/video/VideoClasses.h"

#include "core/ObjectFactory.h"
#include "devices/video/Crt8275.h"
#include "devices/video/ScreenTextReader.h"

void registerVideoClasses(ObjectFactory& factory)
{
    factory.add<Crt8275>("Crt8275");
    factory.add<ScreenTextReader>("ScreenTextReader");
}
