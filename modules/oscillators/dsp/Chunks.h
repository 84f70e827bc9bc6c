// One walk over a span in chunks. The generators that take a moving input a chunk at a time
// hold a chunk's values in local arrays of chunkSize: what follows the inputs alone (the
// increments, the hard-sync ratios, the DPW sync's steps) is formed four samples at a time
// before the chunk's samples, which then run the phase, the one serial chain, with their waves
// beside it, four samples' waves at once while the chain goes on to the next four (the polyBLEP
// saw and sine, the hard-sync voices), in a pass after it (the polyBLEP pulse and triangle, the
// DPW waves, the phase-modulated sines, the cross-modulation triangle), or sample by sample (the
// DPW sync, whose ramps chain too). The walk hands each chunk its buffers already moved to the
// chunk's first frame, so that no loop offsets an input by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace osc {

// Frames of a chunk at the most: the length of every per-chunk array.
constexpr int32_t chunkSize = 64;

// Where a chunk stands in its span: its frame count (1 .. chunkSize), and whether it is the
// span's first chunk or its last (a span of at most chunkSize frames is one chunk, both).
struct Chunk {
    int32_t frames;
    bool first;
    bool last;
};

// Calls render(chunk, buffers...) for each chunk of a span of frames, in order, with every
// buffer moved to the chunk's first frame. A span of no frames has no chunk.
template <class Render, class... Buffer>
[[gnu::always_inline]] inline void walkChunks(int32_t frames, Render&& render, Buffer*... buffers)
{
    for (int32_t start = 0; start < frames; start += chunkSize) {
        const int32_t n = frames - start < chunkSize ? frames - start : chunkSize;
        render(Chunk{n, start == 0, n == frames - start}, (buffers + start)...);
    }
}

// The struct and the type of the field that a member pointer names.
template <class Member>
struct FieldOf;
template <class V, class T>
struct FieldOf<T V::*> {
    using Struct = V;
    using Type = T;
};

// True when member pointers a and b name the same field.
template <auto a, auto b>
constexpr bool sameField()
{
    if constexpr (std::is_same_v<decltype(a), decltype(b)>)
        return a == b;
    else
        return false;
}

// How many times the list fields names field.
template <auto field, auto... fields>
constexpr int32_t timesListed = (int32_t{sameField<field, fields>()} + ... + 0);

// The place of field in the list fields, or -1 when it is not there.
template <auto field, auto... fields>
constexpr int32_t placeIn()
{
    int32_t place = -1;
    int32_t f = 0;
    ((place = place < 0 && sameField<field, fields>() ? f : place, ++f), ...);
    return place;
}

// True when the member pointers of a list are all of one type: fields of one type, of one struct.
template <auto head, auto... tail>
constexpr bool oneType = (std::is_same_v<decltype(head), decltype(tail)> && ...);

// One chunk's values of the field that member pointer field names.
template <auto field>
struct FieldArray {
    alignas(16) typename FieldOf<decltype(field)>::Type values[chunkSize];
};

// The arrays of FieldArrays. Fields of one type are the rows of one two-dimensional array, and
// of<f>() is field f's row itself, so that a sample's read stays an element of that array to
// the compiler: the increment loops of the polyBLEP and DPW kernels compile to fewer registers
// and instructions this way than from arrays of their own. Fields of several types (the hard-sync
// ratio values) each have an array of their own, a base, and of<f>() points at it.
template <bool sameType, auto... fields>
struct FieldStorage : FieldArray<fields>... {
    template <auto field>
    auto* of()
    {
        return FieldArray<field>::values;
    }

    template <auto field>
    const auto* of() const
    {
        return FieldArray<field>::values;
    }
};

template <auto head, auto... tail>
struct FieldStorage<true, head, tail...> {
    alignas(16) typename FieldOf<decltype(head)>::Type values[1 + sizeof...(tail)][chunkSize];

    template <auto field>
    auto& of()
    {
        constexpr int32_t row = placeIn<field, head, tail...>();
        static_assert(row >= 0, "only a listed field has an array");
        return values[row];
    }

    template <auto field>
    const auto& of() const
    {
        constexpr int32_t row = placeIn<field, head, tail...>();
        static_assert(row >= 0, "only a listed field has an array");
        return values[row];
    }
};

// A value that converts to any type, so that it initialises a field of any type.
struct AnyField {
    template <class T>
    operator T() const;
};

// AnyField, named by an index so that a pack of indices gives as many of them.
template <size_t>
using AnyFieldAt = AnyField;

// True when the aggregate V can be initialised from as many values as indices holds: when it
// has that many fields or more.
template <class V, class Indices, class = void>
struct InitialisesFrom : std::false_type {};
template <class V, size_t... i>
struct InitialisesFrom<V, std::index_sequence<i...>, std::void_t<decltype(V{AnyFieldAt<i>{}...})>> : std::true_type {};

// A chunk's values of a struct V as one array per field, so that four samples' values of a
// field load and store together: of<f>() holds field f of each sample, load(i, v) and at(i)
// give sample i, put(i, v) sets it. fields lists every field of V by member pointer (of any
// type), and its order is that of the arrays and of the loads: a field added to V and to the
// list has its array and its place in load, at and put; of<f>() of a field not listed fails
// the build.
// The list must name each field of V: a field declared in V and left out of it fails the build.
// The member pointers name fields of V itself, each once, so V has at least as many fields as
// the list; and V, an aggregate, cannot be initialised from one value more than the list
// holds, so it has no more. (An array field, which takes one value per element, fails the
// build as well.)
template <class V, auto... fields>
struct FieldArrays : FieldStorage<oneType<fields...>, fields...> {
    using Value = V;

    static_assert(std::is_aggregate_v<V>, "the fields of V are counted by aggregate initialisation");
    static_assert((std::is_same_v<typename FieldOf<decltype(fields)>::Struct, V> && ...), "every listed field is a field of V itself");
    static_assert(((timesListed<fields, fields...> == 1) && ...), "every field is listed once");
    static_assert(!InitialisesFrom<V, std::make_index_sequence<sizeof...(fields) + 1>>::value,
                  "a field of V is missing from the list of its arrays");

    // Sample i's values into v. Fields of one type load through a running row index, the form
    // the increments' loads had before there was one template: read row by row by name, the
    // DPW sync's steps compiled one instruction longer, which moved the code placed after them,
    // and the DPW oscillator's moving-pitch loops measured 5 to 8 % slower where they then fell.
    void load(int32_t i, V& v) const
    {
        if constexpr (oneType<fields...>) {
            int32_t f = 0;
            ((v.*fields = this->values[f++][i]), ...);
        } else {
            ((v.*fields = this->template of<fields>()[i]), ...);
        }
    }

    V at(int32_t i) const
    {
        V v;
        load(i, v);
        return v;
    }

    // v as sample i's values.
    void put(int32_t i, const V& v) { ((this->template of<fields>()[i] = v.*fields), ...); }
};

} // namespace osc
