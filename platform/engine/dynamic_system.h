#pragma once

#include "engine/inputs.h"
#include "engine/layout_check.h"
#include "engine/method_ids.h"
#include "engine/tables.h"
#include "engine/vectors.h"

/* The record through which a solver engine works with a compiled system.
 *
 * Its functions take the record first. They report failures as C++ exceptions, which pass through them:
 * a caller written in C must be compiled with -fexceptions and called from C++ code that catches them. */

#ifdef __cplusplus
namespace torvik_engine {
struct CgParams;
struct CgResults;
}  // namespace torvik_engine
typedef torvik_engine::CgParams TvCgParams;
typedef torvik_engine::CgResults TvCgResults;
#else
typedef struct TvCgParamsTag TvCgParams;
typedef struct TvCgResultsTag TvCgResults;
#endif

typedef struct TvDynamicSystemTag TvDynamicSystem;

/** Drops or adds a reference. */
typedef void (*TvReferenceFcn)(TvDynamicSystem const* system);
/** Computes one method into a container that its allocator made, and returns 0. Undefined arithmetic, such as
 * the square root of a negative number or an exponential that overflows, gives NaN or an infinity and no
 * error. */
typedef int (*TvMethodFcn)(TvDynamicSystem const* system, TvDynamicSystemInput const* input, void* output);
/** A new QbRealVector, QbIntVector, QbBoolVector or QbSparsityPattern for the result of one method. */
typedef void* (*TvAllocatorFcn)(TvDynamicSystem const* system, QbAllocator* allocator);
/** Declares what the method LOG gives to the logger builder behind a logging::LoggerHandle. */
typedef void (*TvSetupLoggerFcn)(TvDynamicSystem const* system, void* loggerHandle);
/** Runs the code generator that the compiler was given, if any. */
typedef void (*TvGenerateCodeFcn)(TvDynamicSystem const* system, TvCgParams const* params,
                                  TvCgResults* results);
/** Compiles the derived system, or the parameter system. The caller owns the one reference of the result. */
typedef TvDynamicSystem* (*TvDerivedSystemFcn)(TvDynamicSystem const* system, bool parameterSystem);
/** Computes a vector of the derived system, or of the parameter system, from an input of this one. */
typedef void (*TvTransferFcn)(TvDynamicSystem const* system, TvDynamicSystemInput const* input,
                              QbRealVector* result, bool parameterSystem);
/** Fills the four parameter inputs from the run-time parameters of the top system.
 *
 * Call it before any method that reads an input, also when the top system has no parameters: the literal
 * arguments of instances reach them only through it, and without it they read what the inputs hold. The top
 * system's vector of a class has one element for each record of parameterElements of that class whose flag is
 * set. */
typedef void (*TvMapRuntimeParametersFcn)(TvDynamicSystem const* system, QbIntVector const* topLogical,
                                          QbIntVector const* topInteger, QbIntVector const* topIndex,
                                          QbRealVector const* topReal, QbIntVector* logical,
                                          QbIntVector* integer, QbIntVector* index, QbRealVector* real);

/** A compiled system. It never changes, and an empty table is a null pointer. */
struct TvDynamicSystemTag {
  uint64_t numInputs;                     /**< The number of input records. */
  uint64_t numOutputs;                    /**< The number of output records. */
  TvIoRecord const* inputs;               /**< One per input value; their elements make up input 3. */
  TvIoRecord const* outputs;              /**< One per output. */
  TvCounts counts;                        /**< The lengths of the other tables, and of most inputs. */
  bool outputAnalysisFlag1;               /**< The first result of the linearity analysis of the outputs. */
  bool outputAnalysisFlag2;               /**< The second result of that analysis. */
  bool isScalableBuild;                   /**< Whether it holds separately compiled subsystems. */
  TvReferenceFcn releaseFcn;              /**< The last release destroys the record and all it points to. */
  TvReferenceFcn addRefFcn;               /**< Needs a release of its own. */
  TvMethodFcn methods[TV_DS_NUM_METHODS]; /**< By TvDsMethodId. */
  TvAllocatorFcn allocators[TV_DS_NUM_METHODS];     /**< By TvDsMethodId. */
  TvSetupLoggerFcn setupLoggerFcn;                  /**< Describes the logged values. */
  TvEquationRecord const* equationElements;         /**< One per scalar equation. */
  TvCerRecord const* cerElements;                   /**< One per scalar constraint equation. */
  TvIcrRecord const* icrElements;                   /**< One per scalar initial equation. */
  TvVariableRecord const* variableElements;         /**< One per state. */
  TvVariableRecord const* realDiscreteElements;     /**< One per element of those values. */
  TvDiscreteRecord const* nonRealDiscreteElements;  /**< One per element of those values. */
  TvObservableRecord const* observables;            /**< One per observable. */
  TvZeroCrossingRecord const* zeroCrossingElements; /**< One per element of the method ZC. */
  TvAssertRecord const* dynamicAsserts;             /**< Checked at every step. */
  TvOriginRecord const* dynamicAssertOrigins;       /**< Their origins. */
  TvAssertRecord const* parameterAsserts;           /**< Checked on the parameters. */
  TvOriginRecord const* parameterAssertOrigins;     /**< Their origins. */
  TvAssertRecord const* initialAsserts;             /**< Checked on the initial state. */
  TvOriginRecord const* initialAssertOrigins;       /**< Their origins. */
  TvOriginRecord const* zeroCrossingOrigins;        /**< The origins of zeroCrossingElements. */
  TvOriginRecord const* equationOrigins;            /**< The origins of equationElements. */
  TvOriginRecord const* cerOrigins;                 /**< The origins of cerElements. */
  TvOriginRecord const* icrOrigins;                 /**< The origins of icrElements. */
  TvParameterRecord const* parameterElements[TV_NUM_PARAMETER_CLASSES]; /**< By TvParameterClass. */
  void const* const* largeConstantData;              /**< The elements of each large constant. */
  uint64_t numLargeConstantData;                     /**< The number of large constants. */
  TvGenerateCodeFcn generateCodeFcn;                 /**< Never null. */
  TvDerivedSystemFcn derivedSystemFcn;               /**< Never null. */
  TvTransferFcn expandFcn;                           /**< Gives the states of the other system. */
  TvTransferFcn fillFcn;                             /**< Gives its real parameters; null for a bundle. */
  TvMapRuntimeParametersFcn mapRuntimeParametersFcn; /**< A plain copy for a single system. */
  uint64_t reserved[2];                              /**< Zero. */
  void* owner;                                       /**< For the functions above; opaque to the engine. */
};

TV_CHECK_SIZE(TvDynamicSystem, 2632);
TV_CHECK_OFFSET(TvDynamicSystem, numInputs, 0);
TV_CHECK_OFFSET(TvDynamicSystem, numOutputs, 8);
TV_CHECK_OFFSET(TvDynamicSystem, inputs, 16);
TV_CHECK_OFFSET(TvDynamicSystem, outputs, 24);
TV_CHECK_OFFSET(TvDynamicSystem, counts, 32);
TV_CHECK_OFFSET(TvDynamicSystem, outputAnalysisFlag1, 296);
TV_CHECK_OFFSET(TvDynamicSystem, outputAnalysisFlag2, 297);
TV_CHECK_OFFSET(TvDynamicSystem, isScalableBuild, 298);
TV_CHECK_OFFSET(TvDynamicSystem, releaseFcn, 304);
TV_CHECK_OFFSET(TvDynamicSystem, addRefFcn, 312);
TV_CHECK_OFFSET(TvDynamicSystem, methods, 320);
TV_CHECK_OFFSET(TvDynamicSystem, allocators, 1344);
TV_CHECK_OFFSET(TvDynamicSystem, setupLoggerFcn, 2368);
TV_CHECK_OFFSET(TvDynamicSystem, equationElements, 2376);
TV_CHECK_OFFSET(TvDynamicSystem, cerElements, 2384);
TV_CHECK_OFFSET(TvDynamicSystem, icrElements, 2392);
TV_CHECK_OFFSET(TvDynamicSystem, variableElements, 2400);
TV_CHECK_OFFSET(TvDynamicSystem, realDiscreteElements, 2408);
TV_CHECK_OFFSET(TvDynamicSystem, nonRealDiscreteElements, 2416);
TV_CHECK_OFFSET(TvDynamicSystem, observables, 2424);
TV_CHECK_OFFSET(TvDynamicSystem, zeroCrossingElements, 2432);
TV_CHECK_OFFSET(TvDynamicSystem, dynamicAsserts, 2440);
TV_CHECK_OFFSET(TvDynamicSystem, dynamicAssertOrigins, 2448);
TV_CHECK_OFFSET(TvDynamicSystem, parameterAsserts, 2456);
TV_CHECK_OFFSET(TvDynamicSystem, parameterAssertOrigins, 2464);
TV_CHECK_OFFSET(TvDynamicSystem, initialAsserts, 2472);
TV_CHECK_OFFSET(TvDynamicSystem, initialAssertOrigins, 2480);
TV_CHECK_OFFSET(TvDynamicSystem, zeroCrossingOrigins, 2488);
TV_CHECK_OFFSET(TvDynamicSystem, equationOrigins, 2496);
TV_CHECK_OFFSET(TvDynamicSystem, cerOrigins, 2504);
TV_CHECK_OFFSET(TvDynamicSystem, icrOrigins, 2512);
TV_CHECK_OFFSET(TvDynamicSystem, parameterElements, 2520);
TV_CHECK_OFFSET(TvDynamicSystem, largeConstantData, 2552);
TV_CHECK_OFFSET(TvDynamicSystem, numLargeConstantData, 2560);
TV_CHECK_OFFSET(TvDynamicSystem, generateCodeFcn, 2568);
TV_CHECK_OFFSET(TvDynamicSystem, derivedSystemFcn, 2576);
TV_CHECK_OFFSET(TvDynamicSystem, expandFcn, 2584);
TV_CHECK_OFFSET(TvDynamicSystem, fillFcn, 2592);
TV_CHECK_OFFSET(TvDynamicSystem, mapRuntimeParametersFcn, 2600);
TV_CHECK_OFFSET(TvDynamicSystem, reserved, 2608);
TV_CHECK_OFFSET(TvDynamicSystem, owner, 2624);
