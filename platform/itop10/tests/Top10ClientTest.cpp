#include <gtest/gtest.h>

#include "platform/itop10/Top10Client.h"

namespace {

using top10::TableRow;

TEST(ClientTable, PlacesAnEntryBelowEqualPointsAndKeepsTen) {
    top10::Top10Table table;
    EXPECT_TRUE(table.Insert({"first", 0}));  // an empty table takes anything
    table.Assign({{"A", 90}, {"B", 50}, {"C", 50}, {"D", 10}});
    EXPECT_TRUE(table.Insert({"E", 50}));
    EXPECT_EQ(table.Name(3), "E");
    EXPECT_EQ(table.Name(4), "D");
    EXPECT_TRUE(table.Insert({"F", 95}));
    EXPECT_EQ(table.Name(0), "F");
    std::vector<TableRow> full;
    for (int i = 10; i >= 1; --i) full.push_back({"R" + std::to_string(i), i * 10});
    table.Assign(full);
    EXPECT_FALSE(table.Insert({"tie", 10}));  // equal to tenth place
    EXPECT_TRUE(table.Insert({"beat", 11}));
    EXPECT_EQ(table.Name(9), "beat");
    EXPECT_EQ(table.Points(9), 11);
    EXPECT_EQ(table.Rows().size(), 10u);
    EXPECT_EQ(table.Name(10), "");
    EXPECT_EQ(table.Points(-1), 0);
}

TEST(ApplyServerOverride, ReplacesSchemeHostAndPort) {
    const std::string url = "http://127.0.0.1:47310/skarvel3d/top10.txt";
    EXPECT_EQ(top10::ApplyServerOverride(url, nullptr), url);
    EXPECT_EQ(top10::ApplyServerOverride(url, ""), url);
    EXPECT_EQ(top10::ApplyServerOverride(url, "http://127.0.0.1:52001"), "http://127.0.0.1:52001/skarvel3d/top10.txt");
    EXPECT_EQ(top10::ApplyServerOverride(url, "https://top10.example.org/"),
              "https://top10.example.org/skarvel3d/top10.txt");
    EXPECT_EQ(top10::ApplyServerOverride(url, "127.0.0.1:52001"), "http://127.0.0.1:52001/skarvel3d/top10.txt");
    EXPECT_EQ(top10::ApplyServerOverride("http://host", "http://other:1"), "http://other:1/");
}

}  // namespace
