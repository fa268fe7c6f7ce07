#pragma once
// A doubly linked list of counted objects. Each element holds its object; the list owns its
// elements. Objects are compared by identity. Long lists are freed without recursion.
#include <cstdint>

#include "platform/Ref.h"

template <class T>
class LinkedList;

template <class T>
class ListElement {
public:
    T* data() const { return data_.get(); }
    ListElement* next() const { return next_; }
    ListElement* prev() const { return prev_; }

private:
    friend class LinkedList<T>;
    explicit ListElement(T* data, const LinkedList<T>* list) : data_(data), list_(list) {}
    RefPtr<T> data_;
    ListElement* next_ = nullptr;
    ListElement* prev_ = nullptr;
    const LinkedList<T>* list_;
};

// Walks a list from its first element. Removing the element it is about to return, during the
// walk, is not allowed.
template <class T>
class ForwardEnumerator {
public:
    explicit ForwardEnumerator(ListElement<T>* first) : current_(first) {}
    // The next object, or null once the end is passed.
    T* nextObject() {
        if (!current_) return nullptr;
        T* object = current_->data();
        current_ = current_->next();
        return object;
    }

private:
    ListElement<T>* current_;
};

template <class T>
class LinkedList {
public:
    LinkedList() = default;
    ~LinkedList() { clear(); }
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    void addFirst(T* object) {
        auto* e = new ListElement<T>(object, this);
        e->next_ = first_;
        if (first_) first_->prev_ = e;
        first_ = e;
        if (!last_) last_ = e;
        ++countElements_;
    }
    void addLast(T* object) {
        auto* e = new ListElement<T>(object, this);
        e->prev_ = last_;
        if (last_) last_->next_ = e;
        last_ = e;
        if (!first_) first_ = e;
        ++countElements_;
    }
    // Replaces the whole content by one element holding the object.
    void setOnly(T* object) {
        RefPtr<T> keep(object);  // the object may be held only by this list
        clear();
        addLast(object);
    }
    RefPtr<T> removeFirst() { return first_ ? removeListElement(first_) : RefPtr<T>(); }
    RefPtr<T> removeLast() { return last_ ? removeListElement(last_) : RefPtr<T>(); }
    // Removes the first element holding this very object.
    void removeItem(T* object) {
        for (ListElement<T>* e = first_; e; e = e->next_) {
            if (e->data_.get() == object) {
                removeListElement(e);
                return;
            }
        }
    }
    // Unlinks an element of this list and returns its object. An element of another list (or
    // null) is refused and gives null.
    RefPtr<T> removeListElement(ListElement<T>* e) {
        if (!e || e->list_ != this) return RefPtr<T>();
        if (e->prev_)
            e->prev_->next_ = e->next_;
        else
            first_ = e->next_;
        if (e->next_)
            e->next_->prev_ = e->prev_;
        else
            last_ = e->prev_;
        --countElements_;
        RefPtr<T> object = std::move(e->data_);
        delete e;
        return object;
    }
    bool contains(const T* object) const {
        for (ListElement<T>* e = first_; e; e = e->next_)
            if (e->data_.get() == object) return true;
        return false;
    }
    void clear() {
        ListElement<T>* e = first_;
        first_ = last_ = nullptr;
        countElements_ = 0;
        while (e) {
            ListElement<T>* next = e->next_;
            delete e;
            e = next;
        }
    }
    bool empty() const { return countElements_ == 0; }
    int32_t count() const { return countElements_; }
    T* firstObj() const { return first_ ? first_->data() : nullptr; }
    T* lastObj() const { return last_ ? last_->data() : nullptr; }
    ListElement<T>* firstElement() const { return first_; }
    ListElement<T>* LastElement() const { return last_; }
    ForwardEnumerator<T> each() const { return ForwardEnumerator<T>(first_); }

private:
    ListElement<T>* first_ = nullptr;
    ListElement<T>* last_ = nullptr;
    int32_t countElements_ = 0;
};
