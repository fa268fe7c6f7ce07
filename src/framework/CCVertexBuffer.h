#pragma once
// Buffer objects for geometry drawn every frame. Mesa's software driver keeps the memory of
// client-side vertex arrays until the context goes, so every per-frame draw takes its vertices
// (and indices) from a buffer object instead:
//  - a node that owns its geometry keeps a CCVertexBuffer, re-uploaded only when the data change;
//  - one-off drawing helpers stream their data through ccStreamVertexData, which cycles through a
//    small ring of buffers so that a buffer is rarely rewritten while a queued draw still reads it.
// Buffers belong to the GL context current when they were made: used in another context (or after
// a new context was made) they are made again, and they are deleted only while their own context
// is current.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CCVertexBuffer {
public:
    explicit CCVertexBuffer(GLenum target = GL_ARRAY_BUFFER) : target_(target) {}
    ~CCVertexBuffer();
    CCVertexBuffer(const CCVertexBuffer&) = delete;
    CCVertexBuffer& operator=(const CCVertexBuffer&) = delete;

    // Binds the buffer to its target and makes it hold `bytes` bytes of `data`. Nothing is
    // uploaded when it already holds exactly these bytes.
    void bindWithData(const void* data, size_t bytes);
    // Binds the buffer and uploads the data whatever it held (for data that change every draw).
    void bindWithNewData(const void* data, size_t bytes);
    // Deletes the GL buffer (when its context is current); the next bind makes a new one.
    void release();

    GLuint name() const { return name_; }
    GLenum target() const { return target_; }

private:
    void ensure();

    GLenum target_;
    GLuint name_ = 0;
    void* context_ = nullptr;  // the GL context the buffer was made in
    uint64_t generation_ = 0;  // GLView::contextsMade() when it was made
    std::vector<uint8_t> held_;
};

// Binds a GL_ARRAY_BUFFER from the shared ring holding a copy of `data`; attribute pointers set
// afterwards are offsets into it (the data start at offset 0).
void ccStreamVertexData(const void* data, size_t bytes);
// The same for indices: binds a GL_ELEMENT_ARRAY_BUFFER (of vertex-array object 0) holding a copy
// of `data`; draw with offset 0.
void ccStreamIndexData(const void* data, size_t bytes);
