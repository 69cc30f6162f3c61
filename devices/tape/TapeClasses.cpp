/*
 * Ties the tape hook and redirector classes to the names the object factory knows them by. The two
 * timer classes of CloseFileHook.h are left out: ElapsedTimer is abstract, and CloseFileTimer is
 * built in code with a redirector pointer.
 */
#include "devices/tape/TapeClasses.h"

#include "core/ObjectFactory.h"
#include "devices/tape/CloseFileHook.h"
#include "devices/tape/TapeHooks.h"
#include "devices/tape/TapeRedirector.h"

void registerTapeClasses(ObjectFactory& factory)
{
    factory.add<CloseFileHook>("CloseFileHook");
    factory.add<TapeRedirector>("TapeRedirector");
    factory.add<RkTapeInHook>("RkTapeInHook");
    factory.add<RkTapeOutHook>("RkTapeOutHook");
    factory.add<MsxTapeInHeaderHook>("MsxTapeInHeaderHook");
    factory.add<MsxTapeInHook>("MsxTapeInHook");
    factory.add<MsxTapeOutHeaderHook>("MsxTapeOutHeaderHook");
    factory.add<MsxTapeOutHook>("MsxTapeOutHook");
    factory.add<RfsTapeInHeaderHook>("RfsTapeInHeaderHook");
    factory.add<RfsTapeInHook>("RfsTapeInHook");
    factory.add<RfsTapeOutHeaderHook>("RfsTapeOutHeaderHook");
    factory.add<RfsTapeOutHook>("RfsTapeOutHook");
}
