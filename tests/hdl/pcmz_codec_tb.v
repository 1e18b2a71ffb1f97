// SPDX-License-Identifier: MIT
// Drives the Verilog reference modules with every sample and every code and
// compares them with the vectors the built pcmz wrote in its text forms:
// expected_codes.txt, one line for each pair of samples (the second code
// first, as pcmz writes a pair), and expected_samples.txt, one line a code.
// Writes what the modules gave in the same forms, with $writememh, for the
// test to read back with pcmz: hdl_codes.mem and hdl_samples.mem.
module pcmz_codec_tb;
    reg  [15:0] sample;
    wire [7:0]  code;
    reg  [7:0]  code_in;
    wire [15:0] decoded;

    pcmz_encode encoder (.sample(sample), .code(code));
    pcmz_decode decoder (.code(code_in), .sample(decoded));

    reg [15:0] expected_pairs [0:32767];
    reg [15:0] expected_samples [0:255];
    reg [15:0] result_pairs [0:32767];
    reg [15:0] result_samples [0:255];
    reg [7:0]  expected_code;
    integer i;
    integer mismatches;

    initial begin
        $readmemh("expected_codes.txt", expected_pairs);
        $readmemh("expected_samples.txt", expected_samples);
        mismatches = 0;
        for (i = 0; i < 65536; i = i + 1) begin
            sample = i[15:0];
            #1;
            expected_code = i % 2 == 0 ? expected_pairs[i / 2][7:0] : expected_pairs[i / 2][15:8];
            if (code !== expected_code) begin
                if (mismatches < 10)
                    $display("sample %h: code %h, expected %h", sample, code, expected_code);
                mismatches = mismatches + 1;
            end
            if (i % 2 == 0)
                result_pairs[i / 2][7:0] = code;
            else
                result_pairs[i / 2][15:8] = code;
        end
        for (i = 0; i < 256; i = i + 1) begin
            code_in = i[7:0];
            #1;
            if (decoded !== expected_samples[i]) begin
                if (mismatches < 10)
                    $display("code %h: sample %h, expected %h", code_in, decoded, expected_samples[i]);
                mismatches = mismatches + 1;
            end
            result_samples[i] = decoded;
        end
        $writememh("hdl_codes.mem", result_pairs);
        $writememh("hdl_samples.mem", result_samples);
        if (mismatches == 0)
            $display("PASS: 65536 samples and 256 codes as the library has them");
        else
            $display("FAIL: %0d mismatches", mismatches);
        $finish;
    end
endmodule
