// Expression evaluation as tag parameters see it: one compute per "$" value.
#include "vars/expr/compute.h"
#include "vars/velnora_variables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void prepare(velnora::CCompute& calc)
{
    // The single quote is registered as a quote character, which the concatenation expression
    // relies on for its string literals.
    calc.addQuote('\'');
    calc.setInt("a", 41);
    calc.setInt("i", 3);
    calc.setString("name", "Alice");
    for (int k = 0; k < 10; ++k)
        calc.setInt("list." + std::to_string(k), k * k);
    // A thousand extra flags make lookups work in a store of realistic size. Each flag holds its
    // own index, so f.flag500 is 500.
    for (int k = 0; k < 1000; ++k) // a store of realistic size
        calc.setInt("f.flag" + std::to_string(k), k);
}

void runExpression(benchmark::State& state, const char* expression)
{
    velnora::CCompute calc(velnora::ENCODING_UTF8);
    prepare(calc);
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.compute(expression));
    // One item per iteration turns the report into expressions per second.
    state.SetItemsProcessed(state.iterations());
}

// The engine's store inside a macro call: reads ask the local scope first.
void BM_StoreInScopeVariablePlusOne(benchmark::State& state)
{
    velnora::CVelnoraVariables store(velnora::ENCODING_UTF8);
    prepare(store);
    // A scope is pushed and "param" is set only in it, so reading "param" goes to the local scope
    // and "a" falls through to the store.
    store.pushScope();
    store.currentScope()->setString("param", "7");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.compute("a+param"));
    state.SetItemsProcessed(state.iterations());
}

void BM_Literal(benchmark::State& state) { runExpression(state, "42"); }
void BM_VariablePlusOne(benchmark::State& state) { runExpression(state, "a+1"); }
void BM_Condition(benchmark::State& state) { runExpression(state, "a>=10 && f.flag500==500 || i<2"); }
void BM_Arithmetic(benchmark::State& state) { runExpression(state, "(a+1)*3-(i%2)/1"); }
// The variable name is composed at evaluation time: with i = 3, list.(i+1) is list.4, which is 16,
// so the result is 17.
void BM_ComposedName(benchmark::State& state) { runExpression(state, "list.(i+1)+1"); }
void BM_Concatenation(benchmark::State& state) { runExpression(state, "'Hello, '+name+'!'"); }

BENCHMARK(BM_Literal);
BENCHMARK(BM_VariablePlusOne);
BENCHMARK(BM_Condition);
BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_ComposedName);
BENCHMARK(BM_Concatenation);
BENCHMARK(BM_StoreInScopeVariablePlusOne);

} // namespace
