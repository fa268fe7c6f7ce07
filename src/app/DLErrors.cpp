/*
 * Keeps one process-wide error handler in g_handler. assertMessage makes the logging default
 * lazily whenever none is set, including after setErrorHandler(nullptr), and hands a failed
 * condition's message to the current handler.
 */
#include "app/DLErrors.h"

#include "platform/Log.h"

namespace {
RefPtr<DLErrorHandler> g_handler;
}

void DLDefaultErrorHandler::onError(const std::string& text) { zlog::error("{}", text); }

void DLErrors::initDefaultErrorHandler() { g_handler = RefPtr<DLErrorHandler>(new DLDefaultErrorHandler()); }

void DLErrors::assertMessage(bool condition, std::string_view message) {
    if (!g_handler) initDefaultErrorHandler();
    if (!condition) {
        // Hold the handler for the call: it may replace itself from inside onError.
        RefPtr<DLErrorHandler> handler = g_handler;
        handler->onError(std::string(message));
    }
}

void DLErrors::setErrorHandler(DLErrorHandler* handler) { g_handler = RefPtr<DLErrorHandler>(handler); }

DLErrorHandler* DLErrors::errorHandler() { return g_handler.get(); }
