#include "framework/CCVertexBuffer.h"

#include <EGL/egl.h>

#include <array>
#include <cstring>
#include <memory>

#include "platform/GLView.h"

namespace {

void* currentContext() { return reinterpret_cast<void*>(eglGetCurrentContext()); }

// The buffer's name is valid when its context is current and no context was made since: a new
// context may sit at the address of one that has ended.
bool sameContext(void* made, uint64_t generation) {
    return made && made == currentContext() && generation == GLView::contextsMade();
}

// Enough buffers for the one-off draws of a frame; when it wraps round a buffer may still be
// read by a queued draw, which the driver resolves by waiting.
constexpr size_t kStreamRingSize = 64;

}  // namespace

CCVertexBuffer::~CCVertexBuffer() { release(); }

void CCVertexBuffer::release() {
    if (name_ && sameContext(context_, generation_)) glDeleteBuffers(1, &name_);
    name_ = 0;
    context_ = nullptr;
    held_.clear();
}

void CCVertexBuffer::ensure() {
    if (name_ && sameContext(context_, generation_)) return;
    // A buffer of another (possibly ended) context is dropped, not deleted from this one.
    name_ = 0;
    held_.clear();
    glGenBuffers(1, &name_);
    context_ = currentContext();
    generation_ = GLView::contextsMade();
}

void CCVertexBuffer::bindWithData(const void* data, size_t bytes) {
    ensure();
    glBindBuffer(target_, name_);
    if (bytes == held_.size() && (bytes == 0 || std::memcmp(held_.data(), data, bytes) == 0)) return;
    const auto* p = static_cast<const uint8_t*>(data);
    held_.assign(p, p + bytes);
    glBufferData(target_, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
}

void CCVertexBuffer::bindWithNewData(const void* data, size_t bytes) {
    ensure();
    glBindBuffer(target_, name_);
    held_.clear();
    glBufferData(target_, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
}

namespace {

void streamData(GLenum target, const void* data, size_t bytes) {
    using Ring = std::array<std::unique_ptr<CCVertexBuffer>, kStreamRingSize>;
    // Never destroyed: no GL calls from static destructors at exit, when no context may be left.
    static auto* vertexRing = new Ring();
    static auto* indexRing = new Ring();
    static size_t nextVertex = 0, nextIndex = 0;
    const bool indices = target == GL_ELEMENT_ARRAY_BUFFER;
    size_t& next = indices ? nextIndex : nextVertex;
    auto& slot = (*(indices ? indexRing : vertexRing))[next];
    next = (next + 1) % kStreamRingSize;
    if (!slot) slot = std::make_unique<CCVertexBuffer>(target);
    slot->bindWithNewData(data, bytes);
}

}  // namespace

void ccStreamVertexData(const void* data, size_t bytes) { streamData(GL_ARRAY_BUFFER, data, bytes); }
void ccStreamIndexData(const void* data, size_t bytes) { streamData(GL_ELEMENT_ARRAY_BUFFER, data, bytes); }
