#pragma once

#include <array>
#include <bit>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace tarnel {

// An ordered index: a skip list of up to 12 levels with promotion probability one half.
// Each node holds one value, whose key the order policy extracts, so a key is stored
// once. The policy also gives every key a 64-bit prefix that orders like the key
// wherever two prefixes differ; most comparisons end there without touching the
// key's own memory.
//
// Order must provide:
//   using KeyType = ...;
//   static const KeyType& keyOf(const V&);
//   static std::uint64_t prefix(const KeyType&);   // a < b implies prefix(a) <= prefix(b)
//   static int compare(const KeyType&, const KeyType&);
template <typename V, typename Order>
class IndexableSkipList {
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
        const KeyType& key = Order::keyOf(value);
        const std::uint64_t prefix = Order::prefix(key);
        std::array<Node**, kMaxLevels> update;
        Node* found = find(key, prefix, &update);
        if (found != nullptr) {
            std::optional<V> previous(std::move(found->value));
            found->value = std::move(value);
            return previous;
        }
        const int levels = drawLevels();
        for (int level = height_; level < levels; ++level)
            update[level] = head_.data();
        height_ = std::max(height_, levels);
        Node* node = createNode(std::move(value), prefix, levels);
        for (int level = 0; level < levels; ++level) {
            node->links()[level] = update[level][level];
            update[level][level] = node;
        }
        ++length_;
        return std::nullopt;
    }

    // Removes the key; returns its value, or none when it is absent.
    std::optional<V> remove(const KeyType& key)
    {
        std::array<Node**, kMaxLevels> update;
        Node* found = find(key, Order::prefix(key), &update);
        if (found == nullptr)
            return std::nullopt;
        for (int level = 0; level < found->levels; ++level)
            update[level][level] = found->links()[level];
        if (found->levels == height_ && height_ > 1 && head_[height_ - 1] == nullptr)
            --height_;
        std::optional<V> removed(std::move(found->value));
        destroyNode(found);
        --length_;
        return removed;
    }

    V* get(const KeyType& key)
    {
        Node* found = find(key, Order::prefix(key), nullptr);
        return found ? &found->value : nullptr;
    }
    const V* get(const KeyType& key) const { return const_cast<IndexableSkipList*>(this)->get(key); }

    // Visits the values in key order along the lowest level.
    template <typename F> void forEach(F&& visit)
    {
        for (Node* node = head_[0]; node != nullptr; node = node->links()[0])
            visit(node->value);
    }
    template <typename F> void forEach(F&& visit) const
    {
        for (const Node* node = head_[0]; node != nullptr; node = node->links()[0])
            visit(static_cast<const V&>(node->value));
    }

    std::size_t length() const { return length_; }
    int height() const { return height_; }

    void clear()
    {
        Node* node = head_[0];
        while (node != nullptr) {
            Node* next = node->links()[0];
            destroyNode(node);
            node = next;
        }
        head_.fill(nullptr);
        height_ = 1;
        length_ = 0;
    }

    // Replaces the contents with values whose keys strictly ascend, in one pass: the
    // same levels and heights as inserting them one by one, without the searches.
    void assignSorted(std::vector<V>&& values)
    {
        clear();
        std::array<Node**, kMaxLevels> tails;
        tails.fill(head_.data());
        for (V& value : values) {
            const std::uint64_t prefix = Order::prefix(Order::keyOf(value));
            const int levels = drawLevels();
            height_ = std::max(height_, levels);
            Node* node = createNode(std::move(value), prefix, levels);
            for (int level = 0; level < levels; ++level) {
                tails[level][level] = node;
                tails[level] = node->links();
            }
            ++length_;
        }
    }

private:
    struct Node {
        V value;
        std::uint64_t prefix;
        int levels;
        // The forward links follow the node in the same allocation.
        Node** links() { return reinterpret_cast<Node**>(reinterpret_cast<char*>(this) + sizeof(Node)); }
        Node* const* links() const
        {
            return reinterpret_cast<Node* const*>(reinterpret_cast<const char*>(this) + sizeof(Node));
        }
    };
    static_assert(sizeof(Node) % alignof(Node*) == 0);

    static int compareNode(const Node* node, const KeyType& key, std::uint64_t prefix)
    {
        if (node->prefix != prefix)
            return node->prefix < prefix ? -1 : 1;
        return Order::compare(Order::keyOf(node->value), key);
    }

    // The node of the key, or nullptr; fills `update` with the link arrays whose slot
    // on each level precedes the key.
    Node* find(const KeyType& key, std::uint64_t prefix, std::array<Node**, kMaxLevels>* update)
    {
        Node** links = head_.data();
        int comparison = 1;
        Node* next = nullptr;
        for (int level = height_ - 1; level >= 0; --level) {
            while ((next = links[level]) != nullptr && (comparison = compareNode(next, key, prefix)) < 0)
                links = next->links();
            if (update != nullptr)
                (*update)[level] = links;
        }
        return (next != nullptr && comparison == 0) ? next : nullptr;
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

    static Node* createNode(V&& value, std::uint64_t prefix, int levels)
    {
        void* memory = ::operator new(sizeof(Node) + sizeof(Node*) * static_cast<std::size_t>(levels));
        return new (memory) Node{std::move(value), prefix, levels};
    }

    static void destroyNode(Node* node)
    {
        node->~Node();
        ::operator delete(node);
    }

    std::array<Node*, kMaxLevels> head_{};
    int height_ = 1;
    std::size_t length_ = 0;
    std::uint64_t random_;
};

}  // namespace tarnel
