-- SPDX-License-Identifier: MIT
-- Drives the VHDL reference entities with every sample and every code and
-- compares them with the vectors the built pcmz wrote in its text forms,
-- read with hread: expected_codes.txt, one line for each pair of samples
-- (the second code first, as pcmz writes a pair), and expected_samples.txt,
-- one line a code. Writes what the entities gave in the same forms, each
-- file after a comment line, for the test to read back with pcmz:
-- hdl_codes.mem and hdl_samples.mem.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity pcmz_codec_tb is
end entity pcmz_codec_tb;

architecture test of pcmz_codec_tb is
    signal sample : std_logic_vector(15 downto 0);
    signal code : std_logic_vector(7 downto 0);
    signal code_in : std_logic_vector(7 downto 0);
    signal decoded : std_logic_vector(15 downto 0);
begin
    encoder : entity work.pcmz_encode port map (sample => sample, code => code);
    decoder : entity work.pcmz_decode port map (code => code_in, sample => decoded);

    process
        file expected_codes : text open read_mode is "expected_codes.txt";
        file expected_samples : text open read_mode is "expected_samples.txt";
        file result_codes : text open write_mode is "hdl_codes.mem";
        file result_samples : text open write_mode is "hdl_samples.mem";
        variable in_line, out_line : line;
        variable pair, expected, result : std_logic_vector(15 downto 0);
        variable mismatches : natural := 0;
    begin
        write(out_line, string'("// pcmz_encode on every sample, a pair of codes a line, the second first"));
        writeline(result_codes, out_line);
        for i in 0 to 65535 loop
            if i mod 2 = 0 then
                readline(expected_codes, in_line);
                hread(in_line, pair);
            end if;
            sample <= std_logic_vector(to_unsigned(i, 16));
            wait for 1 ns;
            if i mod 2 = 0 then
                expected(7 downto 0) := pair(7 downto 0);
                result(7 downto 0) := code;
            else
                expected(7 downto 0) := pair(15 downto 8);
                result(15 downto 8) := code;
            end if;
            if code /= expected(7 downto 0) then
                if mismatches < 10 then
                    report "sample " & to_hstring(sample) & ": code " & to_hstring(code) & ", expected " &
                        to_hstring(expected(7 downto 0));
                end if;
                mismatches := mismatches + 1;
            end if;
            if i mod 2 = 1 then
                hwrite(out_line, result);
                writeline(result_codes, out_line);
            end if;
        end loop;
        write(out_line, string'("/* pcmz_decode on every code,"));
        writeline(result_samples, out_line);
        write(out_line, string'("   a sample a line */"));
        writeline(result_samples, out_line);
        for i in 0 to 255 loop
            readline(expected_samples, in_line);
            hread(in_line, expected);
            code_in <= std_logic_vector(to_unsigned(i, 8));
            wait for 1 ns;
            if decoded /= expected then
                if mismatches < 10 then
                    report "code " & to_hstring(code_in) & ": sample " & to_hstring(decoded) & ", expected " &
                        to_hstring(expected);
                end if;
                mismatches := mismatches + 1;
            end if;
            if i = 128 then
                write(out_line, string'("@80"));
                writeline(result_samples, out_line);
            end if;
            hwrite(out_line, decoded);
            writeline(result_samples, out_line);
        end loop;
        if mismatches = 0 then
            report "PASS: 65536 samples and 256 codes as the library has them";
        else
            report "FAIL: " & integer'image(mismatches) & " mismatches" severity failure;
        end if;
        wait;
    end process;
end architecture test;
