/*
 * The base answer for surface carrying: a plain construct carries nothing along, so both overloads
 * return null.
 */
#include "physics/PhysConstruct.h"

#include "level/Edge.h"
#include "level/StepPosition.h"

RefPtr<StepPositionWithOffset> PhysConstruct::findNewPositionWithTimeStep(float, float, Edge*) { return nullptr; }

RefPtr<StepPosition> PhysConstruct::findNewPositionWithTimeStep(float, cpVect, Edge*) { return nullptr; }
