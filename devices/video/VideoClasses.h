// The class names of devices/video.

#ifndef OVRIX_VIDEOCLASSES_H
#define OVRIX_VIDEOCLASSES_H

class ObjectFactory;

void registerVideoClasses(ObjectFactory& factory);

#endif // OVRIX_VIDEOCLASSES_H
