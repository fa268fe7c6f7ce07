#pragma once
// The web between two neighbouring legs. Stand-in until the web is built: it will draw a soft skin
// from the body to each leg's knee; every leg already owns one.
#include "platform/Ref.h"

class TentacleFlipper : public Ref {};
