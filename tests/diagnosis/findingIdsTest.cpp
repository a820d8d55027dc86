// The kinds of finding the tool has words for are exactly those the published schema names: a
// document with a finding the schema does not know fails a fleet's validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "diagnosis/words/sentences.h"

namespace {

TEST(FindingIds, TheSchemaNamesEveryKindOfFindingAndNoOther) {
    std::ifstream file(SCHEMA_FILE);
    ASSERT_TRUE(file) << SCHEMA_FILE;
    const nlohmann::json schema = nlohmann::json::parse(file);
    std::set<std::string> inSchema;
    for (const auto& id : schema.at("$defs").at("finding").at("properties").at("id").at("enum")) {
        inSchema.insert(id.get<std::string>());
    }
    const std::vector<std::string> ids = findingIds();
    const std::set<std::string> worded(ids.begin(), ids.end());
    for (const std::string& id : worded)
        EXPECT_TRUE(inSchema.count(id)) << id << " not in the schema";
    for (const std::string& id : inSchema)
        EXPECT_TRUE(worded.count(id)) << id << " has no sentence";
}

}  // namespace
