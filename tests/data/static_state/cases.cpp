// Cases of the static-state check: it must report exactly the lines marked HIT.
#include <array>
#include <string>
#include <vector>

namespace model {

int32_t plain_counter = 0;  // HIT
std::vector<int> buffer;    // HIT
const char* label = "x";    // HIT: the pointer can change
const char* const fixed_label = "x";
constexpr double WEIGHTS[2][2] = {{1.0, 2.0}, {3.0, 4.0}};
const std::array<int, 3> ORDER{1, 2, 3};
constinit int started = 0;      // HIT
inline int shared_count = 1;    // HIT
thread_local float scratch[4];  // HIT
extern int defined_elsewhere;
int& alias_of_counter = plain_counter;
std::string name("abc"), unit("MG/L");  // HIT
std::vector<int> sized(10);             // HIT
struct {
    int a;
} anonymous_record;  // HIT
struct Table {
    int values[4];
    static int made;  // HIT
    static constexpr int SIZE = 4;
    static const int LIMIT;
    static inline thread_local int per_thread = 0;  // HIT
    static void reset(int first, int last = 0);
    static Table build();
    static Table joined(Table* parts);
    int operator()(int k) const { return values[k]; }
};
enum class Mode : int32_t { A = 1, B = 2 };
using Row = std::array<float, 4>;
int declared(int a, const std::string& b);
std::string made_text(int);
static Row row_of(Table* from);
void defined(int mode) {
    static int calls = 0;  // HIT
    static const std::string text("A, I5");
    static constexpr int LIMIT = 3;
    static std::vector<float> room;                 // HIT
    static std::vector<float> ring(LIMIT * LIMIT);  // HIT: arguments, no parameters, in a body
    static thread_local int local_thread = 0;       // HIT
    int local = mode;
    const auto f = [&](int k) {
        static int inner = 0;  // HIT
        return k + inner;
    };
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            static std::array<int, 2> pair{};  // HIT
        }
    }
    static const std::vector<int> squares = [] {
        std::vector<int> v;
        for (int i = 0; i < 4; ++i) v.push_back(i * i);
        return v;
    }();
    static Table cache = Table::build();  // HIT
    local += f(local);
}
struct Profile {
    float F0;
    Profile() : F0(6.0f / (1.0f + 2.0f)) {}
    static bool wanted() { return true; }
};
Table table_of_zeros{};  // HIT
Profile profiles[2];     // HIT
namespace {
int hidden = 0;  // HIT
const Table EMPTY{};
}  // namespace
template <class T>
T twice(T v) {
    static T last{};  // HIT
    last = v;
    return v + v;
}

}  // namespace model
