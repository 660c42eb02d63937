/*
 * Checks the containers SharedVector, SequenceMap and SequenceSet: how capacity grows, when copies
 * stop sharing storage, where elements land and what a failed copy leaves behind. Sharing shows in
 * equal addresses. The failure tests store Tracked, whose counter and log are static and outlast a
 * test, so they are set or cleared right before the step that is measured.
 */
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "qbf/sequence_map.hpp"
#include "qbf/shared_vector.hpp"
#include "support/errors.hpp"

namespace qbf {
namespace {

using testing::ElementsAre;
using testing::Pair;

/// Logs its destruction, and fails to copy once `copiesLeft` is used up.
struct Tracked {
  static inline std::vector<int> destroyed;
  // Counts down at each copy construction: 1 lets one copy succeed and makes the second throw,
  // which leaves -1. Negative values move away from 0, so -1 means no limit.
  static inline int copiesLeft = -1;

  Tracked(int id) : id(id) {}
  Tracked(Tracked const& other) : id(other.id) {
    if (copiesLeft-- == 0) throw std::runtime_error("copy");
  }
  Tracked& operator=(Tracked const&) = default;
  ~Tracked() { destroyed.push_back(id); }
  operator int() const { return id; }

  int id;
};

// The steps fit blocks of 128, 256, 512 and 1024 bytes that also hold some bookkeeping: six
// elements take 480 bytes of 512, while a third one in 256 would leave just 16 bytes over.
TEST(SharedVector, GrowsByBlocksOfAPowerOfTwoBytes) {
  SharedVector<std::array<char, 80>> v;
  std::vector<std::size_t> capacities{v.capacity()};
  for (int i = 0; i < 7; ++i) {
    v.push_back({});
    capacities.push_back(v.capacity());
  }
  EXPECT_THAT(capacities, ElementsAre(0, 1, 2, 6, 6, 6, 6, 12));

  auto const* const block = v.data();
  v.reserve(12);
  // SIZE_MAX / 80 elements take SIZE_MAX - 15 bytes, so the product still fits and adding to it
  // overflows; with SIZE_MAX the product itself does. Neither failure may cost the vector its
  // block.
  EXPECT_THROW(v.reserve(SIZE_MAX / 80), std::bad_alloc);
  EXPECT_THROW(v.reserve(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(v.data(), block);
}

TEST(SharedVector, CopiesShareUntilOneChanges) {
  SharedVector<int> const original{1, 2, 3};
  SharedVector<int> copy = original;
  copy.insert(copy.end(), original.end(), original.end());
  EXPECT_EQ(copy.data(), original.data());

  // The source range lies in the block that the copy still shares, and must be read intact while
  // the new elements go in after the first 1. The next line passes a reference to the vector's own
  // element.
  copy.insert(copy.begin() + 1, original.begin(), original.begin() + 2);
  copy.push_back(copy[0]);
  EXPECT_THAT(copy, ElementsAre(1, 1, 2, 2, 3, 1));
  EXPECT_THAT(original, ElementsAre(1, 2, 3));
}

TEST(SharedVector, KeepsItsElementsWhenACopyFailsAndDestroysThemFromTheBack) {
  SharedVector<Tracked> v{0, 1, 2};
  std::vector<Tracked> const more(20, 9);
  for (int const copies : {1, 10}) {  // The first fails while growing, the second while appending.
    Tracked::copiesLeft = copies;
    EXPECT_THROW(v.insert(v.end(), more.begin(), more.end()), std::runtime_error);
    EXPECT_THAT(v, ElementsAre(0, 1, 2));
  }
  Tracked::destroyed.clear();
  v = {};
  EXPECT_THAT(Tracked::destroyed, ElementsAre(2, 1, 0));
}

using Map = SequenceMap<std::string, int>;

TEST(SequenceMap, KeepsTheOrderAndTheFirstEntryOfAKey) {
  Map map{{"c", 1}, {"a", 2}};
  EXPECT_FALSE(map.insert({"c", 9}));
  std::vector<Map::value_type> const more{{"x", 3}, {"a", 9}, {"y", 4}, {"x", 9}};
  // Two of the four are new: "a" is in the map already and the second "x" repeats the first. The
  // old "a" moves from index 1 to 3.
  EXPECT_EQ(map.insert(map.begin() + 1, more.begin(), more.end()), 2U);
  EXPECT_THAT(map, ElementsAre(Pair("c", 1), Pair("x", 3), Pair("y", 4), Pair("a", 2)));
  EXPECT_EQ(map.find("a") - map.begin(), 3);
  EXPECT_EQ(map.find("z"), map.end());
  EXPECT_EQ(test::error_text<std::out_of_range>([&] { map.at("z"); }),
            "Unable to find key in unordered_map.");
}

TEST(SequenceMap, CopiesNeverSeeEachOthersChanges) {
  Map original;
  for (int i = 0; i < 1000; ++i) original.insert({std::to_string(i), i});
  Map grown = original;
  Map edited = original;
  EXPECT_EQ(grown.lookup("7"), original.lookup("7"));
  grown.insert({"new", -1});
  for (auto& entry : edited) entry.second *= 2;

  EXPECT_FALSE(original.contains("new"));
  EXPECT_EQ(grown.position("new"), 1000U);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(original.at(std::to_string(i)), i);
    EXPECT_EQ(edited.at(std::to_string(i)), 2 * i);
  }
}

TEST(SequenceMap, ARangeGoesInPlaceOrLeavesNoTrace) {
  SequenceMap<int, Tracked> map;
  for (int i = 0; i < 1000; ++i) map.insert({i, i});
  // The keys in `also` carry -1, so a repeated key that replaced the first entry would show in
  // at().
  auto const range = [](int first, std::vector<int> const& also) {
    std::vector<std::pair<int, Tracked>> entries;
    for (int i = first; i < first + 100; ++i) entries.emplace_back(i, i);
    for (int const key : also) entries.emplace_back(key, -1);
    return entries;
  };
  // Compares the key index with the actual order. ASSERT_EQ leaves just this lambda, which has to
  // return void for it.
  auto const expectFound = [&] {
    for (std::size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map.position(map.entry(i).first), i);
  };

  auto const added = range(2000, {5, 2000});
  EXPECT_EQ(map.insert(map.begin() + 10, added.begin(), added.end()), 100U);
  EXPECT_EQ(map.size(), 1100U);
  EXPECT_EQ(map.entry(10).first, 2000);
  EXPECT_EQ(map.entry(110).first, 10);
  EXPECT_EQ(map.at(2000), 2000);
  expectFound();

  auto const failing = range(3000, {});
  // `failing` is already built, so the limit strikes the 51st copy that insert() makes.
  Tracked::copiesLeft = 50;
  EXPECT_THROW(map.insert(map.begin() + 500, failing.begin(), failing.end()), std::runtime_error);
  Tracked::copiesLeft = -1;
  EXPECT_EQ(map.size(), 1100U);
  EXPECT_FALSE(map.contains(3000));
  expectFound();
  // An index entry left over from the failed range would refuse this key or put it elsewhere.
  EXPECT_TRUE(map.insert({3000, 0}));
  EXPECT_EQ(map.position(3000), 1100U);
}

TEST(SequenceSet, KeepsTheFirstPlaceAndSharesUntilACopyChanges) {
  SequenceSet<std::string> original;
  for (char const* element : {"b", "a", "b", "c"}) original.insert(element);
  SequenceSet<std::string> copy = original;
  EXPECT_EQ(&copy[0], &original[0]);
  // insert() gives the place of the element, old or new, and an old one leaves the storage shared.
  EXPECT_EQ(copy.insert("a"), 1U);
  EXPECT_EQ(&copy[0], &original[0]);

  EXPECT_EQ(copy.insert("d"), 3U);
  EXPECT_THAT(original, ElementsAre("b", "a", "c"));
  EXPECT_THAT(copy, ElementsAre("b", "a", "c", "d"));
  EXPECT_FALSE(original.contains("d"));
  EXPECT_EQ(copy.position("c"), 2U);
}

}  // namespace
}  // namespace qbf
