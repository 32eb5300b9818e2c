#pragma once

#include "util/large_memory.h"
#include "util/text_hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel {

// An ordered index: a skip list of up to 12 levels with promotion probability one half.
// Each node holds one value, whose key the order policy extracts.
//
// Comparisons are made cheap: a node starts with a 64-bit prefix of its key that
// orders like the key wherever two prefixes differ, its forward links, and a copy of
// its key's text, all in one allocation. A search step reads one node's first bytes;
// only keys with equal prefixes compare texts, and those lie right behind the links.
//
// With at most 12 levels the top level of a large list is long (about 70 nodes for
// 150,000 keys), so a search starts with a binary search among the top level's nodes,
// which are kept in an array, instead of walking that level.
//
// A key that is present is found without a descent at all: a table of the nodes, hashed
// by key, answers look-ups and the replacement of a value, where the descent would
// visit some twenty nodes scattered through memory. Only adding and removing a key
// walk the levels.
//
// A node's value may refer to the node's copy of its key's text instead of holding
// its own (the makers of values are handed that copy): Order::release makes a value
// that leaves the list hold its own again, as the node's room goes with the list.
//
// Order must provide:
//   using KeyType = ...;
//   static const KeyType& keyOf(const V&);
//   static std::uint64_t prefix(const KeyType&);   // a < b implies prefix(a) <= prefix(b)
//   static std::string_view textOf(const KeyType&); // empty for keys without text
//   static int compareTexts(std::string_view, std::string_view);
//   static int compare(const KeyType&, const KeyType&);
//   static void release(V&);                        // the value no longer refers to its node
template <typename V, typename Order>
class IndexableSkipList {
    struct Node;

public:
    using KeyType = typename Order::KeyType;
    static constexpr int kMaxLevels = 12;

    IndexableSkipList() : random_(std::random_device{}() | (std::uint64_t{std::random_device{}()} << 32) | 1) {}
    ~IndexableSkipList() { clear(); }
    IndexableSkipList(const IndexableSkipList&) = delete;
    IndexableSkipList& operator=(const IndexableSkipList&) = delete;

    // Replaces the value of an existing key in place and returns the old one, or
    // adds a node and returns none.
    std::optional<V> insert(V value)
    {
        const Probe probe(Order::keyOf(value));
        const std::uint64_t hash = hashOf(probe.prefix, probe.text);
        if (Node* found = lookUp(probe, hash)) {
            std::optional<V> previous(std::move(found->value()));
            Order::release(*previous);
            found->value() = std::move(value);
            return previous;
        }
        // The probe refers to the value, which moves into the node: link() is done
        // with the probe before it makes the node.
        link(probe, hash, [&value](std::string_view) -> V&& { return std::move(value); });
        return std::nullopt;
    }

    // The value of the key, and whether it is new: a key not present yet gets a node
    // whose value is built in place by make(text), which must give it this key; `text`
    // is the node's copy of the key's text. One look-up serves both cases, and a new
    // value is neither moved nor copied.
    template <typename Make> std::pair<V*, bool> findOrAdd(const KeyType& key, Make&& make)
    {
        const Probe probe(key);
        const std::uint64_t hash = hashOf(probe.prefix, probe.text);
        if (Node* found = lookUp(probe, hash))
            return {&found->value(), false};
        return {&link(probe, hash, std::forward<Make>(make))->value(), true};
    }

    // Asks for the slot of the table of present keys where a look-up of the key begins:
    // its cache miss overlaps whatever the caller does before the look-up.
    void fetch(const KeyType& key) const
    {
        const Probe probe(key);
        table_.fetch(hashOf(probe.prefix, probe.text));
    }

    // Room in the table of present keys for this many keys.
    void reserve(std::size_t keys)
    {
        table_.reserve(keys);
        arena_.expect(keys * (sizeof(Node) + sizeof(V)));
    }

    // Removes the key; returns its value, or none when it is absent.
    std::optional<V> remove(const KeyType& key)
    {
        std::array<Node**, kMaxLevels> update;
        const Probe probe(key);
        Node* found = find(probe, &update);
        if (found == nullptr)
            return std::nullopt;
        table_.erase(found);
        for (int level = 0; level < found->levels; ++level)
            update[level][level] = found->links()[level];
        if (found->levels == height_) {
            top_.erase(firstTopNodeNotBelow(probe));
            if (height_ > 1 && head_[height_ - 1] == nullptr) {
                --height_;
                collectTopLevel();
            }
        }
        std::optional<V> removed(std::move(found->value()));
        Order::release(*removed);
        Node::destroy(found);
        --length_;
        return removed;
    }

    V* get(const KeyType& key)
    {
        const Probe probe(key);
        Node* found = lookUp(probe, hashOf(probe.prefix, probe.text));
        return found ? &found->value() : nullptr;
    }
    const V* get(const KeyType& key) const { return const_cast<IndexableSkipList*>(this)->get(key); }

    // Visits the values in key order along the lowest level.
    template <typename F> void forEach(F&& visit)
    {
        for (Node* node = head_[0]; node != nullptr; node = node->links()[0])
            visit(node->value());
    }
    template <typename F> void forEach(F&& visit) const
    {
        for (Node* node = head_[0]; node != nullptr; node = node->links()[0])
            visit(static_cast<const V&>(node->value()));
    }

    // Every value, in no particular order, into `values` (whose room is reused). The
    // nodes come from the table of present keys, whose slots name them ahead of time:
    // their reads overlap (each node is fetched well before it is needed) instead of
    // waiting one by one along the links.
    void valuesInAnyOrder(std::vector<V*>& values)
    {
        values.clear();
        values.reserve(length_);
        table_.forEachNode([&values](Node* node) { values.push_back(&node->value()); });
    }

    std::size_t length() const { return length_; }
    int height() const { return height_; }

    // The hash of a key in the table of present keys, for whoever hashes keys ahead
    // of an append. Keys without text (integers) hash by their prefix, which is their value.
    static std::uint64_t hashOf(std::uint64_t prefix, std::string_view text)
    {
        if (text.empty())
            return (prefix + 1) * 0x9E3779B97F4A7C15ULL;
        return hashText(text);
    }

    void clear()
    {
        Node* node = head_[0];
        while (node != nullptr) {
            Node* next = node->links()[0];
            Node::destroy(node);
            node = next;
        }
        head_.fill(nullptr);
        top_.clear();
        table_.clear();
        arena_.clear();
        height_ = 1;
        length_ = 0;
    }

    // Refills the list with `count` values given in strictly ascending key order, in one
    // pass: the same levels and heights as inserting them one by one, without the
    // searches. The list is complete once the appender is gone.
    class Appender {
    public:
        Appender(IndexableSkipList& list, std::size_t count) : list_(list)
        {
            list.clear();
            list.reserve(count);
            tails_.fill(list.head_.data());
        }
        ~Appender()
        {
            while (pending_ > 0)
                enterOldest();
        }
        Appender(const Appender&) = delete;
        Appender& operator=(const Appender&) = delete;

        // Appends the value make(text) builds in place, whose key has this prefix and
        // text (`text` handed to make() is the node's copy) and hashes to `hash`
        // (hashOf). The value's place in the list; it stays there until the key is
        // removed.
        template <typename Make>
        V& append(std::uint64_t prefix, std::string_view text, std::uint64_t hash, Make&& make)
        {
            const int levels = list_.drawLevels();
            Node* node = Node::make(std::forward<Make>(make), prefix, text, levels, list_.arena_);
            for (int level = 0; level < levels; ++level) {
                tails_[level][level] = node;
                tails_[level] = node->links();
            }
            list_.noteLinked(node, list_.top_.end());
            ++list_.length_;
            if (pending_ == kTableLag)
                enterOldest();
            list_.table_.fetch(hash);
            lagging_[(oldest_ + pending_++) % kTableLag] = {node, hash};
            return node->value();
        }

    private:
        // In key order the nodes' slots in the table of present keys lie scattered: each
        // node enters the table some nodes after its slot was asked for, so that the
        // cache misses overlap instead of coming one after the other.
        static constexpr std::size_t kTableLag = 8;

        void enterOldest()
        {
            const auto [node, hash] = lagging_[oldest_];
            list_.table_.insert(node, hash);
            oldest_ = (oldest_ + 1) % kTableLag;
            --pending_;
        }

        IndexableSkipList& list_;
        std::array<Node**, kMaxLevels> tails_;
        std::array<std::pair<Node*, std::uint64_t>, kTableLag> lagging_{};
        std::size_t oldest_ = 0;
        std::size_t pending_ = 0;
    };

private:
    // A key as the search compares it.
    struct Probe {
        explicit Probe(const KeyType& k) : key(k), prefix(Order::prefix(k)), text(Order::textOf(k)) {}
        const KeyType& key;
        std::uint64_t prefix;
        std::string_view text;
    };

    // Memory for the nodes, handed out in order from large blocks: a load makes tens of
    // thousands of nodes, and an allocation each costs more than building them; a
    // node added later saves its allocation too. Nodes are not freed one by one: a
    // removed key's node keeps its room (keys leave the index rarely, mostly when the
    // write of a new one failed) until the list is emptied and the blocks go.
    // A list that has grown large, or is expected to, takes its blocks as large memory.
    class NodeArena {
    public:
        NodeArena() = default;
        ~NodeArena() { clear(); }
        NodeArena(const NodeArena&) = delete;
        NodeArena& operator=(const NodeArena&) = delete;

        void* allocate(std::size_t bytes)
        {
            bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
            if (bytes > left_) {
                const bool large = std::max(held_, expected_) >= kLargeBlockSize;
                const std::size_t size = std::max(bytes, large ? kLargeBlockSize : kBlockSize);
                blocks_.push_back({static_cast<std::byte*>(LargeMemory::allocate(size)), size});
                held_ += size;
                next_ = blocks_.back().memory;
                left_ = size;
            }
            void* at = next_;
            next_ += bytes;
            left_ -= bytes;
            return at;
        }

        // At least this many bytes of nodes are coming.
        void expect(std::size_t bytes) { expected_ = std::max(expected_, bytes); }

        void clear()
        {
            for (const Block& block : blocks_)
                LargeMemory::release(block.memory, block.size);
            blocks_.clear();
            held_ = 0;
            expected_ = 0;
            next_ = nullptr;
            left_ = 0;
        }

    private:
        static constexpr std::size_t kBlockSize = 256 * 1024;
        static constexpr std::size_t kLargeBlockSize = std::size_t{2} << 20;
        struct Block {
            std::byte* memory;
            std::size_t size;
        };
        std::vector<Block> blocks_;
        std::size_t held_ = 0;
        std::size_t expected_ = 0;
        std::byte* next_ = nullptr;
        std::size_t left_ = 0;
    };

    // Laid out as: this header, the forward links, the key's text, then the value.
    struct Node {
        std::uint64_t prefix;
        std::uint32_t textLength;
        std::uint16_t valueOffset;
        std::uint8_t levels;

        Node** links() { return reinterpret_cast<Node**>(reinterpret_cast<char*>(this) + sizeof(Node)); }
        const char* text() const
        {
            return reinterpret_cast<const char*>(this) + sizeof(Node) + sizeof(Node*) * levels;
        }
        V& value() { return *std::launder(reinterpret_cast<V*>(reinterpret_cast<char*>(this) + valueOffset)); }

        // make(text) gives the value, built in place when it returns one by value.
        template <typename Make>
        static Node* make(Make&& make, std::uint64_t prefix, std::string_view text, int levels, NodeArena& arena)
        {
            const std::size_t textEnd = sizeof(Node) + sizeof(Node*) * static_cast<std::size_t>(levels) + text.size();
            const std::size_t valueOffset = (textEnd + alignof(V) - 1) / alignof(V) * alignof(V);
            const std::size_t size = valueOffset + sizeof(V);
            void* memory = arena.allocate(size);
            Node* node = new (memory) Node{prefix, static_cast<std::uint32_t>(text.size()),
                                           static_cast<std::uint16_t>(valueOffset), static_cast<std::uint8_t>(levels)};
            std::fill_n(node->links(), levels, nullptr);
            // Copied before the value is made: the text may be the key of a value that
            // moves into the node.
            if (!text.empty())
                std::memcpy(const_cast<char*>(node->text()), text.data(), text.size());
            // Should make() throw, the room stays unused in the arena.
            new (reinterpret_cast<char*>(memory) + valueOffset) V(make(std::string_view(node->text(), text.size())));
            return node;
        }

        // Ends the node's value; its room goes with the arena's blocks.
        static void destroy(Node* node)
        {
            node->value().~V();
            node->~Node();
        }
    };
    static constexpr std::size_t kAlignment = std::max(alignof(V), alignof(Node));
    static_assert(kAlignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "arena blocks are aligned for new only");
    // How many nodes ahead a walk over scattered nodes asks for the next ones.
    static constexpr std::size_t kFetchAhead = 16;
    static_assert(sizeof(Node) % alignof(Node*) == 0);

    // Adds a node for the probe's key, which must be absent, holding the value make()
    // gives; the probe is not used once the node is made.
    template <typename Make> Node* link(const Probe& probe, std::uint64_t hash, Make&& make)
    {
        std::array<Node**, kMaxLevels> update;
        find(probe, &update);
        const int levels = drawLevels();
        for (int level = height_; level < levels; ++level)
            update[level] = head_.data();
        const auto topPlace = levels == height_ ? firstTopNodeNotBelow(probe) : top_.end();
        Node* node = Node::make(std::forward<Make>(make), probe.prefix, probe.text, levels, arena_);
        for (int level = 0; level < levels; ++level) {
            node->links()[level] = update[level][level];
            update[level][level] = node;
        }
        noteLinked(node, topPlace);
        table_.insert(node, hash);
        ++length_;
        return node;
    }

    // The node of a present key, from the table.
    Node* lookUp(const Probe& probe, std::uint64_t hash) const
    {
        return table_.find(hash, [&probe](Node* node) { return compare(node, probe) == 0; });
    }

    static std::uint64_t hashOf(Node* node) { return hashOf(node->prefix, {node->text(), node->textLength}); }

    // Open addressing with linear probing, at most half full; each slot keeps its
    // node's hash, so growing and most failed probes read no node.
    class NodeTable {
    public:
        void reserve(std::size_t keys)
        {
            if (2 * keys > slots_.size())
                rehash(std::bit_ceil(2 * keys));
        }

        // Asks for the slot where a look-up of this hash begins; the room must be reserved.
        void fetch(std::uint64_t hash) const
        {
            if (!slots_.empty())
                __builtin_prefetch(&slots_[hash & (slots_.size() - 1)], 1);
        }

        template <typename Matches> Node* find(std::uint64_t hash, Matches&& matches) const
        {
            if (slots_.empty())
                return nullptr;
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = hash & mask; slots_[i].node != nullptr; i = (i + 1) & mask) {
                if (slots_[i].hash == hash && matches(slots_[i].node))
                    return slots_[i].node;
            }
            return nullptr;
        }

        void insert(Node* node, std::uint64_t hash)
        {
            if (2 * (count_ + 1) > slots_.size())
                rehash(std::max<std::size_t>(16, 2 * slots_.size()));
            place({hash, node});
            ++count_;
        }

        // Removes the node and moves later slots of its run back, so that no probe
        // ever stops early at the gap.
        void erase(Node* node)
        {
            const std::size_t mask = slots_.size() - 1;
            std::size_t gap = hashOf(node) & mask;
            while (slots_[gap].node != node)
                gap = (gap + 1) & mask;
            for (std::size_t next = (gap + 1) & mask; slots_[next].node != nullptr; next = (next + 1) & mask) {
                const std::size_t home = slots_[next].hash & mask;
                const bool staysAfterGap = gap < next ? (gap < home && home <= next) : (gap < home || home <= next);
                if (!staysAfterGap) {
                    slots_[gap] = slots_[next];
                    gap = next;
                }
            }
            slots_[gap] = Slot{};
            --count_;
        }

        // Visits the nodes in slot order, fetching each well ahead of its turn.
        template <typename F> void forEachNode(F&& visit) const
        {
            for (std::size_t i = 0; i < slots_.size(); ++i) {
                if (i + 2 * kFetchAhead < slots_.size())
                    __builtin_prefetch(slots_[i + 2 * kFetchAhead].node);
                if (slots_[i].node != nullptr)
                    visit(slots_[i].node);
            }
        }

        void clear()
        {
            slots_ = {};
            count_ = 0;
        }

    private:
        struct Slot {
            std::uint64_t hash = 0;
            Node* node = nullptr;
        };

        void place(const Slot& slot)
        {
            const std::size_t mask = slots_.size() - 1;
            std::size_t i = slot.hash & mask;
            while (slots_[i].node != nullptr)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }

        void rehash(std::size_t size)
        {
            Slots old(size);
            old.swap(slots_);
            for (const Slot& slot : old) {
                if (slot.node != nullptr)
                    place(slot);
            }
        }

        using Slots = std::vector<Slot, LargeAllocator<Slot>>;
        Slots slots_;
        std::size_t count_ = 0;
    };

    static int compare(Node* node, const Probe& probe)
    {
        if (node->prefix != probe.prefix)
            return node->prefix < probe.prefix ? -1 : 1;
        if (node->textLength != 0 || !probe.text.empty())
            return Order::compareTexts({node->text(), node->textLength}, probe.text);
        return Order::compare(Order::keyOf(node->value()), probe.key);
    }

    // The node of the key, or nullptr; fills `update` with the link arrays whose slot
    // on each level precedes the key.
    Node* find(const Probe& probe, std::array<Node**, kMaxLevels>* update)
    {
        const auto notBelow = firstTopNodeNotBelow(probe);
        Node** links = notBelow == top_.begin() ? head_.data() : (*std::prev(notBelow))->links();
        int comparison = 1;
        Node* next = nullptr;
        for (int level = height_ - 1; level >= 0; --level) {
            // The node the next level starts from is asked for while this level's is
            // compared: the two cache misses overlap instead of coming one after the other.
            while ((next = links[level]) != nullptr) {
                if (level > 0)
                    __builtin_prefetch(links[level - 1]);
                if ((comparison = compare(next, probe)) >= 0)
                    break;
                links = next->links();
            }
            if (update != nullptr)
                (*update)[level] = links;
        }
        return (next != nullptr && comparison == 0) ? next : nullptr;
    }

    // The first top-level node whose key is not below the probe's, by binary search.
    typename std::vector<Node*>::iterator firstTopNodeNotBelow(const Probe& probe)
    {
        return std::partition_point(top_.begin(), top_.end(),
                                    [&probe](Node* node) { return compare(node, probe) < 0; });
    }

    // Keeps the height and the top level's array in step with a node just linked in:
    // a node taller than the list starts a new top level, one as tall joins the array
    // at topPlace.
    void noteLinked(Node* node, typename std::vector<Node*>::iterator topPlace)
    {
        if (node->levels > height_) {
            height_ = node->levels;
            top_.assign(1, node);
        } else if (node->levels == height_) {
            top_.insert(topPlace, node);
        }
    }

    // Refills the array of top-level nodes after the height went down.
    void collectTopLevel()
    {
        top_.clear();
        for (Node* node = head_[height_ - 1]; node != nullptr; node = node->links()[height_ - 1])
            top_.push_back(node);
    }

    // 1, then one more while a fair coin allows, at most 12; the height grows by at
    // most one per new node.
    int drawLevels()
    {
        random_ ^= random_ << 13;
        random_ ^= random_ >> 7;
        random_ ^= random_ << 17;
        const int levels = 1 + std::min(std::countr_zero(random_), kMaxLevels - 1);
        return levels > height_ ? height_ + 1 : levels;
    }

    std::array<Node*, kMaxLevels> head_{};
    // The nodes of the top level (height_ - 1) in key order.
    std::vector<Node*> top_;
    NodeTable table_;
    NodeArena arena_;
    int height_ = 1;
    std::size_t length_ = 0;
    std::uint64_t random_;
};

}  // namespace tarnel
