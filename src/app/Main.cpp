#include "app/HubLiteApplication.h"

START_JUCE_APPLICATION (HubLiteApplication)
