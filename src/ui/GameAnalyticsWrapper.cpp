/*
 * Defines all four hooks with empty bodies, so each call returns at once.
 */
#include "ui/GameAnalyticsWrapper.h"

void GameAnalyticsWrapper::initializeGA() {}
void GameAnalyticsWrapper::startSession() {}
void GameAnalyticsWrapper::stopSession() {}
void GameAnalyticsWrapper::onException(std::string_view, int32_t) {}
